// The adapter tick entry point against a stand-in world in real memory: it only advances for the
// current world on the recorded game thread, and it runs stop and restore on a stop request.

#include <gtest/gtest.h>

#include <thread>

#include "native/adapter_tick.hpp"
#include "native/native_state.hpp"
#include "platform/thread_id.hpp"
#include "sim/game_image.hpp"
#include "sim/object_arena.hpp"
#include "sim/world.hpp"

namespace {

namespace native = tirramund::native;
namespace sim = tirramund::sim;

std::uint32_t platform_thread_of_another() {
    std::uint32_t id = 0;
    std::thread([&] { id = tirramund::platform::current_thread_id(); }).join();
    return id;
}

// Puts the module in the running state on a stand-in image for one test, and back afterwards.
class AdapterTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_.make_current();
        native::ModuleState& state = native::module_state();
        state.image = native::GameImage{image_.base(), image_.size()};
        native::reset_adapter_session(0);
        state.stop_requested.store(false);
        state.running.store(true);
    }
    void TearDown() override {
        native::module_state().running.store(false);
        native::module_state().stop_requested.store(false);
        native::publish_status("");
    }

    sim::GameImage image_;
    sim::ObjectArena objects_{image_};
    sim::World world_{image_, objects_};
};

TEST_F(AdapterTickTest, CountsTicksButNothingElseOffTheGameThreadOrForOtherWorlds) {
    sim::record_game_thread(image_, platform_thread_of_another());
    native::module_state().stop_requested.store(true);
    native::adapter_tick(world_.address());
    EXPECT_EQ(native::adapter_session().ticks, 1u);
    EXPECT_EQ(native::adapter_session().wrong_thread, 1u);
    EXPECT_TRUE(native::module_state().running.load()) << "a wrong thread never handles the stop";

    sim::record_game_thread(image_, tirramund::platform::current_thread_id());
    sim::World preview(image_, objects_);
    native::adapter_tick(preview.address());
    EXPECT_EQ(native::adapter_session().ticks, 2u);
    EXPECT_EQ(native::adapter_session().wrong_thread, 1u);
    EXPECT_TRUE(native::module_state().running.load()) << "a preview world never handles the stop";

    native::adapter_tick(world_.address());
    EXPECT_FALSE(native::module_state().running.load());
    EXPECT_FALSE(native::module_state().stop_requested.load());
    EXPECT_EQ(native::status_text(), "stopped\nrestored=0/0\nkeys_released=1");

    native::adapter_tick(world_.address());
    EXPECT_EQ(native::adapter_session().ticks, 3u) << "a stopped adapter does not count";
}

}  // namespace
