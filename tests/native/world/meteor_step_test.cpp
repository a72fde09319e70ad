// The meteor step over a small world laid out in memory: levels, actors, a class chain. What the host
// publishes and what a client applies.

#include "native/world/meteor_step.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "exchange/meteor_sites.hpp"
#include "native/layout/game_layout_world.hpp"
#include "native/game/mesh_identity.hpp"

namespace {

namespace native = tirramund::native;
namespace offsets = tirramund::native::layout::offsets;
using tirramund::exchange::ClockMode;
using tirramund::exchange::MeteorSites;

// Zeroed objects that stay where they are.
class Memory {
public:
    // Returns the address of a new zeroed block. A field that a test does not set therefore reads
    // as 0 or null, and offsets used with it must lie within its size.
    std::uintptr_t object(std::size_t size = 1024) {
        blocks_.emplace_back(size, std::uint8_t{0});
        return reinterpret_cast<std::uintptr_t>(blocks_.back().data());
    }
    template <class T>
    static void put(std::uintptr_t object, std::size_t offset, T value) {
        // memcpy sets a value of any trivially copyable type at any offset, without asking for
        // alignment. Nothing checks the bounds.
        std::memcpy(reinterpret_cast<void*>(object + offset), &value, sizeof value);
    }
    // An array field: data, count, capacity.
    std::uintptr_t array(std::uintptr_t owner, std::size_t offset, const std::vector<std::uintptr_t>& items,
                         std::int32_t capacity = -1) {
        // At least one slot is reserved, so an empty list still gets a real data address and not a
        // null one.
        const std::uintptr_t data = object(std::max<std::size_t>(items.size(), 1) * sizeof(std::uintptr_t));
        std::memcpy(reinterpret_cast<void*>(data), items.data(), items.size() * sizeof(std::uintptr_t));
        put(owner, offset + offsets::kArrayData, data);
        put(owner, offset + offsets::kArrayCount, static_cast<std::int32_t>(items.size()));
        // A negative capacity means "same as the count". A test passes a smaller one to build an
        // array whose count is impossible.
        put(owner, offset + offsets::kArrayCapacity,
            capacity < 0 ? static_cast<std::int32_t>(items.size()) : capacity);
        return data;
    }

private:
    // A deque does not move its elements when it grows at the end, so addresses handed out earlier
    // stay valid as long as the Memory lives.
    std::deque<std::vector<std::uint8_t>> blocks_;
};

struct ScriptedMeteors : native::MeteorGame {
    std::uintptr_t klass = 0;
    std::map<std::uintptr_t, std::u16string> paths;
    bool set_faults = false;
    // Mutable because the overridden methods are const and still have to record their calls.
    mutable std::vector<std::pair<std::uintptr_t, std::uint8_t>> set_calls;
    mutable int class_queries = 0;

    std::uintptr_t meteor_class() const override {
        // Counting the lookups lets a test see whether the step keeps the class or asks for it
        // again.
        ++class_queries;
        return klass;
    }
    std::u16string path_name(std::uintptr_t actor) const override {
        const auto found = paths.find(actor);
        // An actor without an entry has an empty path, and an empty path gives no site id.
        return found == paths.end() ? std::u16string() : found->second;
    }
    bool set_state(std::uintptr_t actor, std::uint8_t state) const override {
        // A scripted failure returns before anything is recorded or written, so the actor keeps
        // its old state.
        if (set_faults) return false;
        set_calls.emplace_back(actor, state);
        // The state goes into the actor's memory as well, so the next step finds it already
        // matching. The check that nothing is set twice depends on this.
        Memory::put(actor, offsets::kMeteorState, state);
        return true;
    }
};

// Widens each char by itself, which is right for ASCII only. Paths with other characters are given
// as u"" literals.
std::string id_of(const std::string& path) {
    return native::meteor_site_id(std::u16string(path.begin(), path.end()));
}

// Two levels. Level A: a meteor in state 1, one in state 0, an unrelated actor, a null slot. Level B:
// a derived meteor in state 2, one in state 3, one whose path is not ASCII.
class MeteorStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        meteor_class_ = memory_.object();
        derived_class_ = memory_.object();
        Memory::put(derived_class_, offsets::kClassSuper, meteor_class_);
        // Meteor_2 uses this class, two steps below the meteor class, so it is found only if the
        // whole chain is followed and not just the direct parent.
        const std::uintptr_t deeper = memory_.object();
        Memory::put(deeper, offsets::kClassSuper, derived_class_);
        other_class_ = memory_.object();
        game_.klass = meteor_class_;

        a1_ = actor(meteor_class_, 1, u"/Game/Maps/Valley.Valley:PersistentLevel.Meteor_1");
        a0_ = actor(meteor_class_, 0, u"/Game/Maps/Valley.Valley:PersistentLevel.Meteor_0");
        // The rock has state 1 like a real meteor, so its class alone has to keep it out.
        const std::uintptr_t rock = actor(other_class_, 1, u"/Game/Maps/Valley.Valley:PersistentLevel.Rock");
        b2_ = actor(deeper, 2, u"/Game/Maps/Valley.Valley:Cave.Meteor_2");
        b3_ = actor(derived_class_, 3, u"/Game/Maps/Valley.Valley:Cave.Meteor_3");
        // State 1 and a meteor class would qualify it for publishing. Only the accented path,
        // which gives no id, holds it back.
        bx_ = actor(derived_class_, 1, u"/Game/Maps/Valley.Valley:Cave.Météore");

        world_ = memory_.object(2048);
        const std::uintptr_t level_a = memory_.object();
        const std::uintptr_t level_b = memory_.object();
        memory_.array(level_a, offsets::kLevelActors, {a1_, a0_, rock, 0});
        memory_.array(level_b, offsets::kLevelActors, {b2_, b3_, bx_});
        // The null level between the two real ones must be passed over without ending the walk, or
        // nothing of level B would be found.
        memory_.array(world_, offsets::kWorldLevels, {level_a, 0, level_b});
    }

    std::uintptr_t actor(std::uintptr_t klass, std::uint8_t state, std::u16string path) {
        const std::uintptr_t object = memory_.object();
        Memory::put(object, offsets::kObjectClass, klass);
        Memory::put(object, offsets::kMeteorState, state);
        game_.paths[object] = std::move(path);
        return object;
    }
    std::uint8_t state_of(std::uintptr_t actor) const {
        return *reinterpret_cast<const std::uint8_t*>(actor + offsets::kMeteorState);
    }
    // Steps within one test share state_ and updates_, so a second call sees the class kept by the
    // first and adds to the same running count.
    std::optional<std::string> step(ClockMode mode, const MeteorSites& remote = {}) {
        return native::meteor_step(state_, game_, mode, remote, world_, updates_);
    }

    Memory memory_;
    ScriptedMeteors game_;
    native::MeteorState state_;
    std::uint64_t updates_ = 0;
    std::uintptr_t world_ = 0, meteor_class_ = 0, derived_class_ = 0, other_class_ = 0;
    std::uintptr_t a1_ = 0, a0_ = 0, b2_ = 0, b3_ = 0, bx_ = 0;
};

TEST(MeteorSiteId, IsTheLowerCaseHexFnv1aOfThePathWithoutLeadingZeros) {
    // The well-known 64-bit FNV-1a value of the single byte "a", which ties the id to the standard
    // hash and not only to the project's own function.
    EXPECT_EQ(id_of("a"), "af63dc4c8601ec8c");
    const std::string path = "/Game/Maps/Valley.Valley:PersistentLevel.Meteor_1";
    // Sixteen hex digits for 64 bits, plus the terminating zero. "%llx" writes lower case and
    // drops leading zeros, as the id does.
    char expected[17];
    std::snprintf(expected, sizeof expected, "%llx",
                  static_cast<unsigned long long>(native::fnv1a64(path.data(), path.size())));
    EXPECT_EQ(id_of(path), expected);
    EXPECT_TRUE(tirramund::exchange::meteor_site_id_is_valid(id_of(path)));
    EXPECT_EQ(id_of(""), "");
    // 2047 characters is the longest path that gets an id; one more gives an empty id and not a
    // hash of the shortened path.
    EXPECT_EQ(id_of(std::string(2047, 'x')).empty(), false);
    EXPECT_EQ(id_of(std::string(2048, 'x')), "");
    EXPECT_EQ(id_of("tab\there"), "") << "not printable";
    EXPECT_EQ(native::meteor_site_id(u"caf\u00e9"), "") << "not ASCII";
}

TEST_F(MeteorStepTest, ActsAtMostEveryTwoSeconds) {
    const std::int64_t s = 1'000'000'000;
    // A due answer also records its time, so the next is due at 10 + 2 = 12 s. The refusal one
    // nanosecond earlier must not record anything, or the call at 12 s would be refused too.
    EXPECT_TRUE(native::meteor_step_due(state_, 10 * s));
    EXPECT_FALSE(native::meteor_step_due(state_, 12 * s - 1));
    EXPECT_TRUE(native::meteor_step_due(state_, 12 * s));
}

TEST_F(MeteorStepTest, FindsMeteorsAndDerivedMeteorsOfEveryLevel) {
    // States play no part here: Meteor_0 and Meteor_3 are returned although neither would be
    // published. The order is level by level, then slot by slot.
    EXPECT_EQ(native::find_meteor_actors(world_, meteor_class_),
              (std::vector<std::uintptr_t>{a1_, a0_, b2_, b3_, bx_}));
}

TEST_F(MeteorStepTest, HostPublishesStatesOneAndTwoOfAsciiNamedMeteors) {
    const auto text = step(ClockMode::host);
    ASSERT_TRUE(text);
    const MeteorSites expected = {
        {id_of("/Game/Maps/Valley.Valley:PersistentLevel.Meteor_1"), 1},
        {id_of("/Game/Maps/Valley.Valley:Cave.Meteor_2"), 2},
    };
    EXPECT_EQ(tirramund::exchange::parse_meteor_sites(*text), expected) << *text;
    // Besides the parsed content, the text itself must match what the shared formatter makes of
    // the same sites.
    EXPECT_EQ(*text, tirramund::exchange::format_meteor_sites(expected));
}

TEST_F(MeteorStepTest, ClientSetsItsMeteorsToTheHostsStatesAndCountsThem) {
    const MeteorSites host = {
        {id_of("/Game/Maps/Valley.Valley:PersistentLevel.Meteor_1"), 1},  // already so
        {id_of("/Game/Maps/Valley.Valley:PersistentLevel.Meteor_0"), 2},
        {id_of("/Game/Maps/Valley.Valley:Cave.Meteor_2"), 1},
        {id_of("/Game/Maps/Valley.Valley:Cave.Meteor_3"), 1},  // state 3 is no meteor state
        {"abc", 2},                                             // no such site here
    };
    EXPECT_FALSE(step(ClockMode::client, host)) << "a client publishes nothing";
    // Meteor_0 goes from 0 to 2 and Meteor_2 from 2 to 1. The other three entries cause no call,
    // so the count is 2 and not 5.
    EXPECT_EQ(updates_, 2u);
    EXPECT_EQ(state_of(a0_), 2);
    EXPECT_EQ(state_of(b2_), 1);
    EXPECT_EQ(state_of(b3_), 3);
    step(ClockMode::client, host);
    EXPECT_EQ(updates_, 2u) << "states that already match are not set again";
}

TEST_F(MeteorStepTest, FailedStateCallIsNotCounted) {
    game_.set_faults = true;
    // Meteor_0 has state 0 and the host says 2, so the step does attempt a change. It is the
    // failed call that leaves the count at 0.
    step(ClockMode::client, {{id_of("/Game/Maps/Valley.Valley:PersistentLevel.Meteor_0"), 2}});
    EXPECT_EQ(updates_, 0u);
}

TEST_F(MeteorStepTest, NothingWithoutAModeOrHostSitesOrAProvenClass) {
    EXPECT_FALSE(step(ClockMode::none));
    EXPECT_FALSE(step(ClockMode::client, {}));
    // Both early exits come before the class lookup, so a run without a mode or host sites never
    // asks for the class.
    EXPECT_EQ(game_.class_queries, 0) << "the class is not even resolved";
    game_.klass = 0;  // the state setter failed its code identity
    EXPECT_FALSE(step(ClockMode::host));
    game_.klass = meteor_class_;
    // A failed lookup is not remembered: the first host step asks and gets 0, the second asks
    // again and gets the class, the third uses the kept one. That makes two queries for three
    // steps.
    EXPECT_TRUE(step(ClockMode::host));
    step(ClockMode::host);
    EXPECT_EQ(game_.class_queries, 2) << "once proven, the class is kept for the run";
}

TEST_F(MeteorStepTest, ArraysOutOfBoundsAreSkipped) {
    const std::uintptr_t level = memory_.object();
    // Two actors with a capacity of one. The whole array is passed over; the first actor is not
    // taken from it either.
    memory_.array(level, offsets::kLevelActors, {a1_, b2_}, 1);  // count above capacity
    memory_.array(world_, offsets::kWorldLevels, {level});
    EXPECT_TRUE(native::find_meteor_actors(world_, meteor_class_).empty());
    Memory::put(world_, offsets::kWorldLevels + offsets::kArrayCount, std::int32_t{2049});
    EXPECT_TRUE(native::find_meteor_actors(world_, meteor_class_).empty());
    // The address is not null, so a null check does not catch it, and a plain read through it
    // would end the test process. The walk has to survive a failed read and find nothing.
    Memory::put(world_, offsets::kWorldLevels + offsets::kArrayData, std::uintptr_t{8});  // unmapped
    Memory::put(world_, offsets::kWorldLevels + offsets::kArrayCount, std::int32_t{1});
    EXPECT_TRUE(native::find_meteor_actors(world_, meteor_class_).empty());
}

TEST_F(MeteorStepTest, HostPublishesNoMoreSitesThanAReaderTakes) {
    // More sites than fit the list's 4096 bytes: a reader would take none of them.
    std::vector<std::uintptr_t> many;
    // A line is an id of up to 16 digits, a tab, a state digit and a newline, about 19 bytes. 250
    // of them come to roughly 4750 bytes, beyond the 4096 a reader accepts.
    for (int i = 0; i < 250; ++i) {
        const std::string path = "/Game/Maps/Valley.Valley:Crater.Meteor_" + std::to_string(i);
        many.push_back(actor(meteor_class_, 1, std::u16string(path.begin(), path.end())));
    }
    const std::uintptr_t level = memory_.object();
    memory_.array(level, offsets::kLevelActors, many);
    memory_.array(world_, offsets::kWorldLevels, {level});
    const auto text = step(ClockMode::host);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), tirramund::exchange::kMeteorSitesReadCap);
    // The list is cut at a whole number of sites, so what is published still parses and holds
    // exactly the permitted maximum.
    EXPECT_EQ(tirramund::exchange::parse_meteor_sites(*text).size(), tirramund::exchange::kMeteorSitesMaxCount);
}

TEST_F(MeteorStepTest, ClassChainLongerThan32StepsIsNotAMeteor) {
    std::uintptr_t klass = meteor_class_;
    // The actor's class ends up 33 parent steps below the meteor class, one more than the walk
    // takes. Such a limit also ends the walk if damaged memory makes a chain loop back on itself.
    for (int i = 0; i < 33; ++i) {
        const std::uintptr_t sub = memory_.object();
        Memory::put(sub, offsets::kClassSuper, klass);
        klass = sub;
    }
    const std::uintptr_t far = actor(klass, 1, u"/Game/Far");
    const std::uintptr_t level = memory_.object();
    // The level holds this actor alone, so an empty result can only mean that its class was
    // rejected.
    memory_.array(level, offsets::kLevelActors, {far});
    memory_.array(world_, offsets::kWorldLevels, {level});
    EXPECT_TRUE(native::find_meteor_actors(world_, meteor_class_).empty());
}

}  // namespace
