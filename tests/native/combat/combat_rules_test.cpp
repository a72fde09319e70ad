// Combat replication's rules against a scripted fight: the host's publication (rate limit, combat
// contexts, damage attribution), the client's suppression and replica (pending events, placement,
// outcomes), the animal state table and its replay, and which diagnostic lines each mode writes.
// Combat services are real memory, so the rules' guarded reads of their fight bytes run for real.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "native/combat/animal_states.hpp"
#include "native/combat/combat_observation.hpp"
#include "native/combat/combat_replica.hpp"
#include "native/combat/combat_suppression.hpp"
#include "native/layout/game_layout_combat.hpp"

namespace {

namespace native = tirramund::native;
namespace offsets = tirramund::native::layout::offsets;
using tirramund::exchange::ClockMode;
using tirramund::exchange::CombatEvent;
using tirramund::exchange::PresentationEvent;
using tirramund::exchange::PresentationKind;

// Runs the combat rules on a scripted game whose objects are memory blocks linked by a table of
// references. On the host side a test sets up a fight or a blow, passes it to the observing
// functions and checks the published events. On the client side it replays events and checks what
// they did to health, wounds, placement and fights. CombatState and the counters live through a
// whole test, so earlier calls decide what later ones do, and the tests move the clock by hand
// between them.
constexpr std::int64_t kMs = 1'000'000;
// Must not be 0, which member_of returns for an actor that is no member.
constexpr std::uint32_t kMember = 7;
const std::string kWolf = "/Game/Maps/Valley.Valley:PersistentLevel.Wolf_Character_3";

// A game object: zeroed bytes the rules read at real addresses.
struct Block {
    // Never resized, so the address handed out stays valid as long as the block lives.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(4096);
    std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(bytes.data()); }
    template <class T>
    void put(std::size_t offset, T value) {
        // Copies bytes, so the offset needs no alignment. There is no bounds check: offset plus
        // size has to stay within the 4096 bytes.
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
};

// Plays both the game that the rules ask and the outlet that they write to, so one object holds
// the input and the result of a test.
struct ScriptedCombat : native::CombatGame, native::CombatOutlet {
    // Blocks are kept until the game is destroyed, so no two objects of a test share an address.
    std::vector<std::unique_ptr<Block>> blocks;
    std::map<std::uintptr_t, std::uintptr_t> references;  // reference address -> object
    std::map<std::uintptr_t, std::uint32_t> members;      // character -> member
    std::set<std::uintptr_t> animals;
    std::map<std::uintptr_t, std::string> paths;
    std::map<std::pair<std::uintptr_t, std::string>, std::uintptr_t> services;
    // Mutable, like the maps and lists after it, because the interface's changing calls are const.
    mutable std::map<std::uintptr_t, float> health;  // health service -> health
    mutable std::map<std::uintptr_t, native::Placement> placements;
    mutable std::vector<std::pair<std::uintptr_t, std::uint32_t>> wounds;
    mutable std::vector<std::pair<std::uintptr_t, std::uint8_t>> finished;
    mutable std::vector<std::uintptr_t> started;
    mutable int placed = 0;
    std::function<void()> while_starting;  // runs inside the game's combat start
    std::vector<PresentationEvent> published;
    std::vector<std::string> lines;

    std::uintptr_t object() {
        blocks.push_back(std::make_unique<Block>());
        return blocks.back()->address();
    }
    // Finds a block by its start address only; an address inside a block throws.
    Block& block(std::uintptr_t address) {
        for (auto& b : blocks) {
            if (b->address() == address) return *b;
        }
        throw std::logic_error("no such block");
    }
    std::uintptr_t character(std::uint32_t member, float hp) {
        const std::uintptr_t c = object();
        // Member 0 means no member and is not entered, which is how animal() uses this function.
        if (member != 0) members[c] = member;
        // The services are objects of their own, found by character and name. Health is stored
        // under the health service's address, not under the character's.
        services[{c, "CDSCombat"}] = object();
        services[{c, "CDSHealth"}] = object();
        health[services[{c, "CDSHealth"}]] = hp;
        placements[c] = {};
        return c;
    }
    std::uintptr_t animal(const std::string& path, float hp) {
        // An animal is a character without a member id, so it has the same two services and a
        // placement.
        const std::uintptr_t a = character(0, hp);
        animals.insert(a);
        paths[a] = path;
        return a;
    }
    // Throws for an actor that was not made by character() or animal(), so a mistake in a test's
    // setup does not pass as address 0.
    std::uintptr_t combat_of(std::uintptr_t c) { return services.at({c, "CDSCombat"}); }
    std::uintptr_t health_of(std::uintptr_t c) { return services.at({c, "CDSHealth"}); }
    // The fight of the animal's combat service against the defender.
    void fight(std::uintptr_t service, std::uintptr_t attacker, std::uintptr_t defender, std::uint8_t result = 0,
               std::uint8_t outcome = 0) {
        // References are entered by the address of their field, service plus offset, because the
        // rules get them through resolve(). Only result and outcome are written as real bytes.
        references[service + offsets::kCombatAttacker] = attacker;
        references[service + offsets::kCombatDefender] = defender;
        // The service belongs to the attacker here, whichever character it was created for.
        references[service + offsets::kComponentOwner] = attacker;
        block(service).put<std::uint8_t>(offsets::kCombatResult, result);
        block(service).put<std::uint8_t>(offsets::kCombatOutcome, outcome);
    }

    // An unset reference resolves to 0, like a null object.
    std::uintptr_t resolve(std::uintptr_t address) const override {
        const auto found = references.find(address);
        return found == references.end() ? 0 : found->second;
    }
    std::uint32_t member_of(std::uintptr_t actor) const override {
        const auto found = members.find(actor);
        return found == members.end() ? 0 : found->second;
    }
    bool is_animal(std::uintptr_t actor) const override { return animals.contains(actor); }
    // An object without a path gets one that matches no animal of these tests.
    std::string path_name(std::uintptr_t object) const override {
        const auto found = paths.find(object);
        return found == paths.end() ? "/Game/Other" : found->second;
    }
    // Searches the map backwards, from member to character; 0 when the member has no character,
    // which is what makes an event wait.
    std::uintptr_t member_character(std::uint32_t member) const override {
        for (const auto& [c, m] : members) {
            if (m == member) return c;
        }
        return 0;
    }
    std::uintptr_t service(std::uintptr_t actor, std::string_view name) const override {
        const auto found = services.find({actor, std::string(name)});
        return found == services.end() ? 0 : found->second;
    }
    std::uintptr_t find_animal(std::string_view path) const override {
        for (const std::uintptr_t a : animals) {
            if (paths.at(a) == path) return a;
        }
        return 0;
    }
    // On failure the value is left untouched.
    bool read_health(std::uintptr_t service, float& value) const override {
        const auto found = health.find(service);
        if (found == health.end()) return false;
        value = found->second;
        return true;
    }
    bool set_health(std::uintptr_t service, float value) const override {
        // Without this check the assignment below would create health for an unknown service.
        if (!health.contains(service)) return false;
        health[service] = value;
        return true;
    }
    // Only records the request and leaves health alone, so a health change in a test never comes
    // from a wound.
    bool request_wound(std::uintptr_t c, std::uint32_t value) const override {
        wounds.emplace_back(c, value);
        return true;
    }
    bool finish_combat(std::uintptr_t service, std::uint8_t outcome) const override {
        finished.emplace_back(service, outcome);
        return true;
    }
    bool start_combat(std::uintptr_t service, std::uintptr_t) const override {
        // Recorded before the hook runs, so the start counts whatever the hook does.
        started.push_back(service);
        if (while_starting) while_starting();
        return true;
    }
    bool read_placement(std::uintptr_t actor, native::Placement& out) const override {
        const auto found = placements.find(actor);
        if (found == placements.end()) return false;
        out = found->second;
        return true;
    }
    // Moves the actor at once. A test that wants the game to resist has to put the old placement
    // back itself.
    bool place(std::uintptr_t actor, const native::Placement& where) const override {
        placed += 1;
        placements[actor] = where;
        return true;
    }
    void publish(const PresentationEvent& event) override { published.push_back(event); }
    void log_line(std::string line) override { lines.push_back(std::move(line)); }
};

struct CombatRules : ::testing::Test {
    ScriptedCombat game;
    native::CombatState state;
    native::CombatCounters counters;
    bool laboratory = false;
    std::int64_t now = 1000 * kMs;

    // Built anew for each call to carry the current time and mode, while changes to state and
    // counters remain in the fixture. The game is passed twice, as game and as outlet.
    native::CombatScope scope() { return {state, counters, game, game, laboratory, now}; }
    void phase(std::uintptr_t service, std::uint8_t p) {
        auto s = scope();
        native::observe_combat_phase(s, service, p);
    }
    // Plays a damage call in its real order: the rules look before the hit, the health changes,
    // then they look again. The old health has to be read before the new one is written, or no
    // change would be seen.
    void damage(std::uintptr_t component, std::uintptr_t event, float new_health) {
        auto s = scope();
        const auto seen = native::observe_damage(s, component, event);
        // Without an observation the new health is not written either, so the damaged character
        // keeps its old value for the next call.
        if (!seen) return;
        game.health[seen->health_service] = new_health;
        native::damage_applied(s, *seen);
    }
    // A damage call: the damaged character's component and an event of the source.
    std::pair<std::uintptr_t, std::uintptr_t> blow(std::uintptr_t damaged, std::uintptr_t source_actor,
                                                   std::uint8_t source) {
        const std::uintptr_t component = game.object();
        const std::uintptr_t event = game.object();
        // The rules reach the damaged character and its health through the component, and the
        // source through the event, so both objects need their links. A source actor of 0 means
        // that the event names nobody.
        game.references[component + offsets::kComponentOwner] = damaged;
        game.references[component + offsets::kDamagedHealthService] = game.health_of(damaged);
        game.references[event + offsets::kDamageSourceActor] = source_actor;
        game.block(event).put<std::uint8_t>(offsets::kDamageSource, source);
        return {component, event};
    }
    // Without states only the combat events are replayed; with them the animals' state table is
    // filled as well.
    void replay(const std::vector<PresentationEvent>& received,
                const std::vector<PresentationEvent>* states = nullptr) {
        auto s = scope();
        native::replay_combat_events(s, received, states);
    }
    void replay_animal() {
        auto s = scope();
        native::replay_animal_state(s);
    }
};

// The defaults make an event of the wolf against kMember with no outcome; health -1 is used where
// an event carries no health.
PresentationEvent combat(std::uint64_t sequence, std::uint8_t phase, std::uint8_t outcome = 0, float health = -1,
                         const std::string& animal = kWolf) {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = 1;
    event.kind = PresentationKind::combat_event;
    event.combat.target = kMember;
    event.combat.phase = phase;
    event.combat.outcome = outcome;
    event.combat.health = health;
    event.combat.animal = animal;
    return event;
}

TEST_F(CombatRules, HostPublishesTheFirstChangeOfEachPhaseWithin150Ms) {
    state.role = ClockMode::host;
    const std::uintptr_t member = game.character(kMember, 100);
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    game.placements[wolf] = {10, 20, 30, 0, 90, 0};
    const std::uintptr_t service = game.combat_of(wolf);
    game.fight(service, wolf, member, 4, 2);
    // Phase 0, 1, 2, three times within 100 ms: the first of each phase value is published.
    for (int round = 0; round < 3; ++round) {
        // The rounds run at 1000, 1030 and 1060 ms, so nine calls leave three events.
        for (std::uint8_t p = 0; p <= 2; ++p) phase(service, p);
        now += 30 * kMs;
    }
    ASSERT_EQ(game.published.size(), 3u);
    const CombatEvent& start = game.published[0].combat;
    EXPECT_EQ(start.phase, 0);
    EXPECT_EQ(start.target, kMember);
    EXPECT_EQ(start.animal, kWolf);
    EXPECT_EQ(start.placement, (native::Placement{10, 20, 30, 0, 90, 0}));
    EXPECT_EQ(start.result, 0);  // a start carries no result of an earlier fight
    EXPECT_EQ(game.published[1].combat.phase, 1);
    EXPECT_EQ(game.published[1].combat.outcome, 2);
    // The phase 2 seen in the game is published as 3. In the events 2 and 4 carry health: 2 that
    // of the member, 4 that of the animal.
    EXPECT_EQ(game.published[2].combat.phase, 3);
    EXPECT_EQ(game.published[2].combat.result, 4);
    // The context remembers animal and outcome per member, which later lets damage without a
    // source actor be attributed.
    EXPECT_EQ(state.contexts.at(kMember).outcome, 2);
    // 150 ms after the first, the same phase is published again.
    now = 1000 * kMs + 150 * kMs;
    // Counted from the first publication at 1000 ms, 1150 is exactly the limit, and that is
    // enough.
    phase(service, 0);
    EXPECT_EQ(game.published.size(), 4u);
    // A fight between two animals or without a member concerns nobody.
    const std::uintptr_t bear = game.animal("/Game/Bear", 80);
    game.fight(game.combat_of(bear), bear, wolf);
    // Moves past the 150 ms, so the rate limit cannot be the reason for the silence.
    now += 1000 * kMs;
    phase(game.combat_of(bear), 0);
    EXPECT_EQ(game.published.size(), 4u);
    EXPECT_TRUE(game.lines.empty());
}

TEST_F(CombatRules, DamageIsAttributedToTheFightsAnimalUntilTheMemberDies) {
    state.role = ClockMode::host;
    const std::uintptr_t member = game.character(kMember, 100);
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    // A blow of the wolf: phase 2 with the new health.
    auto [component, event] = blow(member, wolf, native::damage_source::kBlow);
    damage(component, event, 80);
    ASSERT_EQ(game.published.size(), 1u);
    EXPECT_EQ(game.published[0].combat.phase, 2);
    EXPECT_EQ(game.published[0].combat.health, 80);
    // The member hits back: phase 4 for the wolf, with the member as target.
    auto [wolf_component, wolf_event] = blow(wolf, member, native::damage_source::kBlow);
    // The wolf goes from 50 to 20. The event still names the member as target, although the health
    // in it is the wolf's.
    damage(wolf_component, wolf_event, 20);
    ASSERT_EQ(game.published.size(), 2u);
    EXPECT_EQ(game.published[1].combat.phase, 4);
    EXPECT_EQ(game.published[1].combat.target, kMember);
    EXPECT_EQ(game.published[1].combat.health, 20);
    // Source 6 follows outcome 5 only; with the context it is the wolf's damage.
    state.contexts[kMember] = {kWolf, native::combat_outcome::kFinishFirst};
    // The event has no source actor, so only the member's context can tell which animal did the
    // damage.
    auto [c6, e6] = blow(member, 0, native::damage_source::kAfterSecondFinish);
    damage(c6, e6, 70);
    EXPECT_EQ(game.published.size(), 2u);
    state.contexts[kMember] = {kWolf, native::combat_outcome::kFinishSecond};
    damage(c6, e6, 60);
    ASSERT_EQ(game.published.size(), 3u);
    EXPECT_EQ(game.published[2].combat.animal, kWolf);
    // Death (health below zero is sent as 0) ends the context: later outcome damage is nobody's.
    damage(c6, e6, -3);
    ASSERT_EQ(game.published.size(), 4u);
    // Only the published value is raised to 0; the scripted game keeps -3, so the next call is
    // again a real change, from -3 to -5.
    EXPECT_EQ(game.published[3].combat.health, 0);
    EXPECT_FALSE(state.contexts.contains(kMember));
    damage(c6, e6, -5);
    EXPECT_EQ(game.published.size(), 4u);
    // Unchanged health, another source, or a client: nothing.
    damage(component, event, -5);
    auto [c2, e2] = blow(member, wolf, 2);
    damage(c2, e2, 1);
    state.role = ClockMode::client;
    // The same blow was published at the start of the test; now only the role differs.
    damage(component, event, 90);
    EXPECT_EQ(game.published.size(), 4u);
}

TEST_F(CombatRules, EveryHealthChangeIsPublishedEvenWithin150Ms) {
    state.role = ClockMode::host;
    const std::uintptr_t member = game.character(kMember, 100);
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    const std::uintptr_t bear = game.animal("/Game/Bear", 80);
    auto [wolf_component, wolf_event] = blow(wolf, member, native::damage_source::kBlow);
    auto [bear_component, bear_event] = blow(bear, member, native::damage_source::kBlow);
    auto [member_component, member_event] = blow(member, wolf, native::damage_source::kBlow);
    damage(wolf_component, wolf_event, 30);
    now += 10 * kMs;
    // Same animal, same phase, 10 ms later: the limit on repeated phases would drop this one and
    // the replica would keep 30 instead of 10.
    damage(wolf_component, wolf_event, 10);
    now += 10 * kMs;
    damage(bear_component, bear_event, 60);  // the same member's blow on another animal
    damage(member_component, member_event, 90);
    now += 10 * kMs;
    damage(member_component, member_event, 70);
    std::vector<std::pair<std::uint8_t, float>> sent;
    for (const PresentationEvent& event : game.published) sent.emplace_back(event.combat.phase, event.combat.health);
    // Five hits within 30 ms give five events, in the order of the hits.
    EXPECT_EQ(sent, (std::vector<std::pair<std::uint8_t, float>>{{4, 30}, {4, 10}, {4, 60}, {2, 90}, {2, 70}}));
    EXPECT_EQ(game.published[2].combat.animal, "/Game/Bear");
}

TEST_F(CombatRules, OnlyAnOutcomeOrAnEndCarriesAResult) {
    state.role = ClockMode::host;
    // Only registers the member; the published events refer to it by its id.
    game.character(kMember, 100);
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    struct Case {
        std::uint8_t phase;
        std::uint8_t result;
        std::uint8_t outcome;
        float health;
        bool published;
    };
    // The first four cases put a result or an outcome into phase 0, 2 or 4 and are refused. Phases
    // 1 and 3 may carry them, and the last case shows that phase 0 passes when both are 0.
    const Case cases[] = {{0, 1, 0, -1, false}, {0, 0, 1, -1, false}, {2, 1, 0, 40, false}, {4, 0, 2, 40, false},
                          {1, 3, 2, -1, true},  {3, 4, 0, -1, true},  {0, 0, 0, -1, true}};
    for (const Case& c : cases) {
        game.published.clear();
        // Keeps the cases more than 150 ms apart, so a repeated phase is not held back by the rate
        // limit.
        now += 1000 * kMs;
        CombatEvent event;
        event.target = kMember;
        event.phase = c.phase;
        event.result = c.result;
        event.outcome = c.outcome;
        event.health = c.health;
        event.animal = kWolf;
        auto s = scope();
        native::publish_combat_event(s, wolf, event);
        EXPECT_EQ(game.published.size(), c.published ? 1u : 0u) << "phase " << unsigned{c.phase};
    }
}

TEST_F(CombatRules, ClientSuppressesItsOwnAnimalAttacksButNotTheReplicasStart) {
    state.role = ClockMode::client;
    const std::uintptr_t member = game.character(kMember, 100);
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    const std::uintptr_t service = game.combat_of(wolf);
    game.fight(service, wolf, member);
    auto s = scope();
    EXPECT_TRUE(native::suppress_combat_start(s, service, member));
    // The same service against a target that is no member is let through and does not count as
    // suppressed.
    EXPECT_FALSE(native::suppress_combat_start(s, service, wolf));
    const std::uintptr_t acting = game.object();
    const std::uintptr_t holder = game.object();
    const std::uintptr_t link = game.object();
    // An engagement is found through two links, holder to link and link to target, and its acting
    // side through the component's owner.
    game.references[acting + offsets::kComponentOwner] = member;
    game.references[holder + offsets::kEngageTargetLink] = link;
    game.references[link + offsets::kEngageLinkTarget] = wolf;
    EXPECT_EQ(native::suppress_engage(s, acting, holder), kMember);
    EXPECT_TRUE(native::suppress_combat_confirm(s, service));
    // One each for the start, the engagement and the confirmation.
    EXPECT_EQ(counters.combat_suppressed, 3u);
    // The game's own fight shows nothing of itself until the host's phase 0 arrives.
    phase(service, 0);
    // A fight seen on the client is counted but not published; publishing is up to the host.
    EXPECT_EQ(counters.combat_started, 1u);
    EXPECT_TRUE(game.published.empty());
    // The replica's start passes the first three checks; the confirm check stays.
    bool start_suppressed = true;
    // Both flags begin with the opposite of what is expected, so the test also fails if the hook
    // never runs.
    bool confirm_suppressed = false;
    game.while_starting = [&] {
        // A scope of its own over the same state, as a game callback would have while the
        // replica's start is still running.
        auto inner = scope();
        start_suppressed = native::suppress_combat_start(inner, service, member) ||
                           native::suppress_engage(inner, acting, holder).has_value();
        confirm_suppressed = native::suppress_combat_confirm(inner, service);
    };
    // The event and the wolf both have the default placement, so the fight starts in this very
    // replay without being placed first.
    replay({combat(100, 0)});
    ASSERT_EQ(game.started, std::vector<std::uintptr_t>{service});
    EXPECT_FALSE(start_suppressed);
    EXPECT_TRUE(confirm_suppressed);
    // The exemption ends with the start. If it stayed set, the client's own animal attacks would
    // get through afterwards.
    EXPECT_FALSE(state.replica_starting);
    // On the host nothing is suppressed.
    state.role = ClockMode::host;
    auto host = scope();
    EXPECT_FALSE(native::suppress_combat_start(host, service, member));
    EXPECT_FALSE(native::suppress_combat_confirm(host, service));
}

TEST_F(CombatRules, ReplicaPlacesTheAnimalWaitsAndGivesUpAfterTwoSeconds) {
    state.role = ClockMode::client;
    game.character(kMember, 100);
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    game.placements[wolf] = {500, 0, 0, 0, 0, 0};
    PresentationEvent start = combat(100, 0);
    // The wolf stands 500 units away from this place.
    start.combat.placement = {0, 0, 0, 0, 45, 0};
    // Far from where the host's fight began: placed once, then started.
    game.placements[wolf] = {500, 0, 0, 0, 0, 0};
    replay({start});
    // Placing and starting do not happen in the same replay: the animal is moved first and the
    // fight has to wait.
    EXPECT_EQ(game.placed, 1);
    EXPECT_TRUE(game.started.empty());
    // The scripted place() had moved the wolf to the right spot, so the test has to undo that.
    game.placements[wolf] = {500, 0, 0, 0, 0, 0};  // the game moved it back
    now += 100 * kMs;
    replay({start});
    // An event places its animal once only; otherwise the replica would keep pulling against the
    // game.
    EXPECT_EQ(game.placed, 1);
    EXPECT_TRUE(game.started.empty());
    now += 250 * kMs;  // 350 ms after first sight the fight starts where the animal stands
    replay({start});
    EXPECT_EQ(game.started.size(), 1u);
    // The received list can hold an event again after it was carried out; its sequence number
    // keeps the fight from starting twice.
    replay({start});  // handled once
    EXPECT_EQ(game.started.size(), 1u);
    // An event for a member without a character waits, then is given up.
    PresentationEvent lost = combat(101, 2, 0, 30);
    lost.combat.target = 99;
    replay({lost});
    now += 1999 * kMs;
    // 1999 ms after first sight is still waiting; the next millisecond reaches the limit.
    replay({lost});
    EXPECT_EQ(counters.combat_unresolved, 0u);
    now += 1 * kMs;
    replay({lost});
    EXPECT_EQ(counters.combat_unresolved, 1u);
    // A given-up event leaves the pending list, so it is counted only once.
    EXPECT_TRUE(state.pending.empty());
    // A phase 0 for an animal the host reported dead starts nothing.
    replay({combat(102, 1, native::combat_outcome::kAnimalDied)});
    // Event 102 before it told the replica that the wolf died. The start counts as done, not as
    // unresolved: the counter below goes from 1 to 2 for event 104 alone.
    replay({combat(103, 0)});
    EXPECT_EQ(game.started.size(), 1u);
    EXPECT_TRUE(state.handled.contains(103));
    // The target's character is looked for first: without it even that event waits and is given up.
    PresentationEvent dead_and_lost = combat(104, 0);
    dead_and_lost.combat.target = 99;
    replay({dead_and_lost});
    EXPECT_TRUE(state.pending.contains(104));
    now += 2000 * kMs;
    replay({dead_and_lost});
    EXPECT_EQ(counters.combat_unresolved, 2u);
    EXPECT_TRUE(state.handled.contains(104));
}

TEST_F(CombatRules, ReplicaAppliesEachOutcome) {
    state.role = ClockMode::client;
    const std::uintptr_t member = game.character(kMember, 100);
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    // The member's own combat service, not the wolf's, is the one that has to be finished.
    const std::uintptr_t own_fight = game.combat_of(member);
    game.fight(own_fight, wolf, member);
    game.paths[wolf] = kWolf;
    // Phase 2 writes the host's health straight to the member's health service.
    replay({combat(1, 2, 0, 42)});
    EXPECT_EQ(game.health[game.health_of(member)], 42);
    // A heavy wound is requested as 2, a light one as 1. Both events are carried out in list
    // order, and the context keeps the later outcome.
    replay({combat(2, 1, native::combat_outcome::kHeavyWound), combat(3, 1, native::combat_outcome::kLightWound)});
    EXPECT_EQ(game.wounds, (std::vector<std::pair<std::uintptr_t, std::uint32_t>>{{member, 2}, {member, 1}}));
    EXPECT_EQ(state.contexts.at(kMember).outcome, native::combat_outcome::kLightWound);
    // Each finishing outcome is handed to the game with its own number, 4 or 5.
    replay({combat(4, 1, native::combat_outcome::kFinishFirst), combat(5, 1, native::combat_outcome::kFinishSecond)});
    EXPECT_EQ(game.finished, (std::vector<std::pair<std::uintptr_t, std::uint8_t>>{{own_fight, 4}, {own_fight, 5}}));
    // Finishing needs the member's own fight with that animal.
    replay({combat(6, 1, native::combat_outcome::kFinishFirst, -1, "/Game/Bear")});
    EXPECT_EQ(game.finished.size(), 2u);
    // The member's fight is with the wolf, so the event for the bear stays pending in case that
    // fight still comes.
    EXPECT_TRUE(state.pending.contains(6));
    replay({combat(7, 1, native::combat_outcome::kMemberDied), combat(8, 3)});
    EXPECT_EQ(game.health[game.health_of(member)], 0);
    // The two updates are the 42 from phase 2 and the 0 from the member's death.
    EXPECT_EQ(counters.combat_health_updates, 2u);
    EXPECT_TRUE(state.handled.contains(8));
    replay({combat(9, 4, 0, 12)});
    // Phase 4 goes into the state table first; replay_animal_state applies it to the actor later.
    EXPECT_EQ(state.animals.at(kWolf).health, 12);
    EXPECT_EQ(counters.animal_states, 1u);
}

TEST(AnimalStates, NewestStateWinsAndTheDeadStayDead) {
    native::AnimalStates animals;
    native::update_animal_state(animals, "a", 10, 40);
    native::update_animal_state(animals, "a", 9, 30);  // older
    EXPECT_EQ(animals.at("a").health, 40);
    // Set by hand, as if the state had already been written to the actor, to see which updates
    // reset it.
    animals.at("a").applied = true;
    native::update_animal_state(animals, "a", 11, 40);  // same health: only the sequence
    EXPECT_TRUE(animals.at("a").applied);
    EXPECT_EQ(animals.at("a").sequence, 11u);
    native::update_animal_state(animals, "a", 12, 0);
    // A changed health has to be written again, so the mark is cleared.
    EXPECT_FALSE(animals.at("a").applied);
    // Dropped as a whole, although it is newer: the sequence stays at 12 too.
    native::update_animal_state(animals, "a", 13, 25);  // no revival
    EXPECT_EQ(animals.at("a").health, 0);
    EXPECT_EQ(animals.at("a").sequence, 12u);
}

TEST(AnimalStates, The257thAnimalEvictsTheLowestSequence) {
    native::AnimalStates animals;
    for (std::uint64_t i = 0; i < native::kMaxAnimalStates; ++i) {
        // Sequences fall from 1000 to 745 while the table fills, so the last animal added has the
        // lowest. An eviction by age of entry would remove animal0 instead and fail the test.
        native::update_animal_state(animals, "animal" + std::to_string(i), 1000 - i, 5);
    }
    native::update_animal_state(animals, "newcomer", 2000, 5);
    EXPECT_EQ(animals.size(), native::kMaxAnimalStates);
    EXPECT_TRUE(animals.contains("newcomer"));
    EXPECT_FALSE(animals.contains("animal255"));  // sequence 745, the lowest
    EXPECT_TRUE(animals.contains("animal254"));
}

TEST_F(CombatRules, AnimalReplayAppliesOneStatePerPeriodAndNeverRevives) {
    state.role = ClockMode::client;
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    // Here the client is ahead of the host's state, which still says 60; applying it would bring
    // the bear back to life.
    const std::uintptr_t bear = game.animal("/Game/Bear", 0);  // already dead here
    std::vector<PresentationEvent> states = {combat(5, 4, 0, 20, kWolf), combat(6, 4, 0, 60, "/Game/Bear"),
                                             combat(7, 4, 0, 9, "/Game/Deer")};
    replay({}, &states);
    EXPECT_EQ(counters.animal_states, 3u);
    // Each call handles at most one animal, and the order is that of the map: "/Game/Bear",
    // "/Game/Deer", then the wolf under "/Game/Maps".
    replay_animal();  // the bear first (path order): dead here, left alone and retried later
    EXPECT_EQ(game.health[game.health_of(bear)], 0);
    replay_animal();  // within 100 ms: nothing
    now += 100 * kMs;
    // A state without an actor must not block the table: the turn passes on to the wolf.
    replay_animal();  // the deer: no such actor
    now += 100 * kMs;
    replay_animal();
    EXPECT_EQ(game.health[game.health_of(wolf)], 20);
    EXPECT_TRUE(state.animals.at(kWolf).applied);
    // Only the wolf was really written; the bear and the deer do not count.
    EXPECT_EQ(counters.combat_health_updates, 1u);
    ASSERT_EQ(game.lines.size(), 1u);
    EXPECT_EQ(game.lines[0], "combat\tanimal health=20.000000 actor=" + kWolf + "\n");
    EXPECT_EQ(state.animal_replay, "");  // laboratory only
}

TEST_F(CombatRules, LaboratoryWritesEveryDiagnosticLine) {
    laboratory = true;  // acts before the role is known
    const std::uintptr_t member = game.character(kMember, 100);
    const std::uintptr_t wolf = game.animal(kWolf, 50);
    game.paths[member] = "/Game/Member";
    game.fight(game.combat_of(wolf), wolf, member, 3, 1);
    // No role is set yet; laboratory mode is enough for the observation to be logged.
    phase(game.combat_of(wolf), 1);
    auto [component, event] = blow(member, wolf, native::damage_source::kBlow);
    // 75.5 is exact in binary, so the printed text has no rounding in it.
    damage(component, event, 75.5f);
    state.role = ClockMode::client;
    // The damage call already left the member at 75.5. Setting the same value again still succeeds
    // and is logged as applied=1.
    replay({combat(1, 2, 0, 75.5f)});
    now += 100 * kMs;
    std::vector<PresentationEvent> states = {combat(2, 4, 0, 20)};
    replay({}, &states);
    replay_animal();
    EXPECT_EQ(state.animal_replay, "applied");
    // One line for each of the four calls, in the order of the calls; the text has to match
    // exactly, tabs and six decimals included.
    EXPECT_EQ(game.lines, (std::vector<std::string>{
                              "combat\tphase=1 result=3 outcome=1 attacker=" + kWolf + " defender=/Game/Member\n",
                              "combat\tdamage type=0 source=1 old=100.000000 new=75.500000 attacker=" + kWolf + "\n",
                              "combat\treplica phase=2 target=7 outcome=0 health=75.500000 applied=1\n",
                              "combat\tanimal health=20.000000 actor=" + kWolf + "\n",
                          }));
    EXPECT_TRUE(game.published.empty());  // no role, no publication
}

}  // namespace
