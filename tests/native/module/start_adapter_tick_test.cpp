// The adapter tick entry point against a stand-in world in real memory: it only advances for the
// current world on the recorded game thread, and it runs stop and restore on a stop request.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "native/tick/adapter_tick.hpp"
#include "native/session/native_state.hpp"
#include "platform/thread_id.hpp"
#include "sim/image/game_image.hpp"
#include "sim/image/object_arena.hpp"
#include "sim/world/world.hpp"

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
        state.session = std::make_unique<native::AdapterSession>(native::SessionStart{state.image});
        state.stop_requested.store(false);
        state.running.store(true);
    }
    void TearDown() override {
        native::module_state().running.store(false);
        native::module_state().stop_requested.store(false);
        native::module_state().session.reset();
        native::publish_status("");
    }

    void tick(std::uintptr_t world) { native::adapter_tick(session(), world); }
    native::AdapterSession& session() const { return *native::module_state().session; }

    sim::GameImage image_;
    sim::ObjectArena objects_{image_};
    sim::World world_{image_, objects_};
};

TEST_F(AdapterTickTest, CountsTicksButNothingElseOffTheGameThreadOrForOtherWorlds) {
    sim::record_game_thread(image_, platform_thread_of_another());
    native::module_state().stop_requested.store(true);
    tick(world_.address());
    EXPECT_EQ(session().tick.ticks, 1u);
    EXPECT_EQ(session().tick.wrong_thread, 1u);
    EXPECT_TRUE(native::module_state().running.load()) << "a wrong thread never handles the stop";

    sim::record_game_thread(image_, tirramund::platform::current_thread_id());
    sim::World preview(image_, objects_);
    tick(preview.address());
    EXPECT_EQ(session().tick.ticks, 2u);
    EXPECT_EQ(session().tick.wrong_thread, 1u);
    EXPECT_TRUE(native::module_state().running.load()) << "a preview world never handles the stop";

    tick(world_.address());
    EXPECT_FALSE(native::module_state().running.load());
    EXPECT_FALSE(native::module_state().stop_requested.load());
    EXPECT_EQ(native::status_text(), "stopped\nrestored=0/0\nkeys_released=1");

    tick(world_.address());
    EXPECT_EQ(session().tick.ticks, 3u) << "a stopped adapter does not count";
}

}  // namespace
