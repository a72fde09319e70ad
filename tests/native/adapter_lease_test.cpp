// What taking a member's body for a puppet does to the stand-in's character, read through the
// stand-in's own accessors (so a wrong offset in the module's table shows).

#include <gtest/gtest.h>

#include "adapter_world.hpp"
#include "sim/character.hpp"

namespace adapter_test {
namespace {

class AdapterLeaseTest : public AdapterWorld {};

TEST_F(AdapterLeaseTest, TakingABodyFinishesTheCustomAnimationItPlays) {
    frames_until("active");
    ASSERT_EQ(first_line(), "active") << status();
    const sim::Character& remote = clan_world_->member(kRemote)->body;
    const sim::Character& elder = clan_world_->member(kElder)->body;
    sim::set_custom_animation_playing(remote, true);
    records({pose(2, 1, kRemote, 700, 0, 100), pose(3, 1, kElder, 0, 700, 100)});
    frames(4);
    ASSERT_EQ(leases(), 2u);
    EXPECT_FALSE(sim::custom_animation_playing(remote.actor));
    EXPECT_FALSE(sim::custom_animation_playing(elder.actor));
    EXPECT_FALSE(sim::actor_tick_enabled(remote.actor));
    EXPECT_FALSE(sim::logic_enabled(remote.actor));
}

}  // namespace
}  // namespace adapter_test
