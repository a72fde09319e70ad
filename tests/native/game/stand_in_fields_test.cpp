// Fields of the stand-in's objects that the adapter reports, written through the stand-in's own books
// and read back from what the adapter publishes: the animation sample's counts and flags in the
// local pose line, the player controller's ignore-input byte in the status text.

#include <gtest/gtest.h>

#include <string>

#include "tests/native/support/adapter_world.hpp"
#include "exchange/pose_line.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"

namespace adapter_test {
namespace {

namespace exchange = tirramund::exchange;
namespace fields = sim::engine::animation_instance;

class StandInFieldsTest : public AdapterWorld {
protected:
    void SetUp() override {
        AdapterWorld::SetUp();
        native::set_trampoline(native::Hook::pre_update_animation,
                               image_.slot_target(sim::GameFunctionId::pre_update_animation));
        image_.set_function_body(sim::GameFunctionId::pre_update_animation,
                                 reinterpret_cast<void*>(&native::pre_update_animation_detour));
        frames_until("active");
        ASSERT_EQ(first_line(), "active") << status();
    }
};

TEST_F(StandInFieldsTest, TheAnimationSamplesCountsAndFlagsComeFromTheirOwnFields) {
    const std::uintptr_t instance = clan_world_->member(kPlayed)->body.animation_instance;
    sim::put<std::uint32_t>(instance + fields::kCountC, 3);
    sim::put<std::uint32_t>(instance + fields::kCountD, 5);
    sim::put<std::uint8_t>(instance + fields::kFlagF, 1);
    sim::put<std::uint8_t>(instance + fields::kFlagG, 1);
    frames(10);
    const std::string pose_text = published_pose_line();
    const auto line = exchange::parse_pose_line(pose_text);
    ASSERT_TRUE(line && line->extension) << pose_text;
    EXPECT_EQ(line->extension->count_c, 3u);
    EXPECT_EQ(line->extension->count_d, 5u);
    EXPECT_EQ(line->extension->flag_f, 1u);
    EXPECT_EQ(line->extension->flag_g, 1u);
}

TEST_F(StandInFieldsTest, TheStatusTextReportsWhetherTheControllerIgnoresInput) {
    frames(4);
    EXPECT_EQ(field("input_ignored"), "0");
    const std::uintptr_t controller = clan_world_->game_player().controller;
    sim::put<std::uint8_t>(controller + sim::engine::controller::kIgnoreInput, 1);
    g_now += 600 * kMs;  // the status text is rebuilt at the next full cycle
    frames(4);
    EXPECT_EQ(field("input_ignored"), "1");
}

}  // namespace
}  // namespace adapter_test
