// What taking a member's body for a puppet does to the stand-in's character and roster entry, and
// what letting it go gives back, read through the stand-in's own accessors (so a wrong offset in the
// module's table shows).

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/native/support/adapter_world.hpp"
#include "platform/guarded_memory.hpp"
#include "sim/characters/character.hpp"
#include "sim/clan/clan.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"
#include "sim/engine/clan.hpp"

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

// The game states of a member's body and roster entry that the three leases and the two byte writes
// touch, read straight from the stand-in's memory.
struct BodyStates {
    bool clan_update = false;
    bool controller_tick = false;
    bool actor_tick = false;
    bool movement_tick = false;
    bool logic = false;
    std::uint8_t mesh_update = 0;
    std::uint8_t roster_flag = 0;

    bool operator==(const BodyStates&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BodyStates& s) {
    return out << "clan_update " << s.clan_update << " controller_tick " << s.controller_tick << " actor_tick "
               << s.actor_tick << " movement_tick " << s.movement_tick << " logic " << s.logic << " mesh_update "
               << int(s.mesh_update) << " roster_flag " << int(s.roster_flag);
}

std::uint8_t byte_at(std::uintptr_t address) {
    std::uint8_t value = 0;
    tirramund::platform::guarded_read_value(address, value);
    return value;
}

void set_byte(std::uintptr_t address, std::uint8_t value) {
    tirramund::platform::guarded_write_value(address, value);
}

struct LeaseCase {
    const char* name;
    BodyStates before;  // the game's own states when the puppet is taken
    BodyStates leased;  // while it is a puppet
};

void PrintTo(const LeaseCase& c, std::ostream* out) { *out << c.name; }

class AdapterLeaseStates : public AdapterWorld {
protected:
    BodyStates read_states() const {
        const sim::Member& m = member(kRemote);
        namespace engine = sim::engine;
        std::uint32_t flags = 0;
        tirramund::platform::guarded_read_value(m.body.actor + engine::character::kFlags, flags);
        return {sim::update_enabled(clan(), m.entry.process),
                sim::actor_tick_enabled(m.ai_controller),
                sim::actor_tick_enabled(m.body.actor),
                sim::component_tick_enabled(m.body.movement),
                (flags & engine::character::kLogicEnabled) != 0,
                byte_at(m.body.mesh + engine::skeletal_mesh::kUpdate),
                byte_at(m.entry.member_object + engine::member_object::kRosterFlag)};
    }
    void write_states(const BodyStates& s) const {
        const sim::Member& m = member(kRemote);
        namespace engine = sim::engine;
        sim::set_update_enabled(clan(), m.entry.process, s.clan_update);
        set_byte(m.ai_controller + sim::kActorTickEnabled, s.controller_tick ? 1 : 0);
        set_byte(m.body.actor + sim::kActorTickEnabled, s.actor_tick ? 1 : 0);
        set_byte(m.body.movement + sim::kComponentTickEnabled, s.movement_tick ? 1 : 0);
        std::uint32_t flags = 0;
        tirramund::platform::guarded_read_value(m.body.actor + engine::character::kFlags, flags);
        flags = s.logic ? (flags | engine::character::kLogicEnabled) : (flags & ~engine::character::kLogicEnabled);
        tirramund::platform::guarded_write_value(m.body.actor + engine::character::kFlags, flags);
        set_byte(m.body.mesh + engine::skeletal_mesh::kUpdate, s.mesh_update);
        set_byte(m.entry.member_object + engine::member_object::kRosterFlag, s.roster_flag);
    }
};

class AdapterLeaseStatesTest : public AdapterLeaseStates, public ::testing::WithParamInterface<LeaseCase> {};

// Whatever the game switches back on while the body is a puppet, the next frame's upkeep switches off
// again: its logic, its tick, its movement's tick and its mesh's own update. The clan update and the AI
// controller are leased once and left to the game after that.
TEST_F(AdapterLeaseStates, EveryFrameTakesTheBodyBackFromTheGame) {
    frames_until("active");
    ASSERT_EQ(first_line(), "active") << status();
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frames(4);
    ASSERT_EQ(leases(), 1u);
    write_states({true, true, true, true, true, 1, 1});
    frame(5);  // lease upkeep only: no full cycle is due
    EXPECT_EQ(read_states(), (BodyStates{true, true, false, false, false, 0, 1}));
}

// Each lease takes its state from the game, and letting the puppet go gives back exactly what was
// there before, including states the game had already switched off itself.
TEST_P(AdapterLeaseStatesTest, LeasesTakeEachStateAndLettingGoGivesBackWhatWasThere) {
    const LeaseCase& c = GetParam();
    frames_until("active");
    ASSERT_EQ(first_line(), "active") << status();
    write_states(c.before);
    ASSERT_EQ(read_states(), c.before);
    owners({}, true);  // a valid owner list that does not name the puppet: let go after 2 s
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frames(4);
    ASSERT_EQ(leases(), 1u);
    EXPECT_EQ(read_states(), c.leased) << "while a puppet";
    frames(25, 100);
    ASSERT_EQ(leases(), 0u);
    EXPECT_EQ(read_states(), c.before) << "after letting go";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterLeaseStatesTest,
    ::testing::Values(
        LeaseCase{"everything_running", {true, true, true, true, true, 1, 0}, {false, false, false, false, false, 0, 1}},
        LeaseCase{"game_had_stopped_some",
                  {false, false, true, false, true, 3, 1},
                  {false, false, false, false, false, 0, 1}},
        // A roster flag of 2 or more is the game's own and is left alone.
        LeaseCase{"roster_flag_in_use", {true, true, true, true, true, 1, 2}, {false, false, false, false, false, 0, 2}}),
    [](const ::testing::TestParamInfo<LeaseCase>& item) { return std::string(item.param.name); });

}  // namespace
}  // namespace adapter_test
