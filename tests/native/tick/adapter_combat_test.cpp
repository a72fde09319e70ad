// Combat and recruitment on a running adapter over a stand-in clan world whose six combat functions
// are hooked by the module's detours: the host's fight published as it plays out over frames, the
// client's own animals suppressed and the host's fight replayed to the same end, and an outsider
// recruited in one game and converted in the other.

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tests/native/support/adapter_world.hpp"
#include "exchange/presentation_event.hpp"
#include "native/game/detour_table.hpp"
#include "sim/clan/member_process.hpp"
#include "sim/combat/combat.hpp"
#include "sim/engine/clan.hpp"
#include "sim/engine/combat.hpp"
#include "sim/image/object_names.hpp"
#include "sim/image/weak_references.hpp"

namespace {

using namespace adapter_test;
using tirramund::exchange::ClockMode;
using tirramund::exchange::PresentationEvent;
using tirramund::exchange::PresentationKind;

constexpr std::uint32_t kOutsider = 40;
const char16_t kWolfPath[] = u"/Game/Maps/Valley.Valley:PersistentLevel.Wolf_Character_7";
const std::string kWolf = "/Game/Maps/Valley.Valley:PersistentLevel.Wolf_Character_7";

class AdapterCombatTest : public AdapterWorld {
protected:
    // Adds one outsider and one wolf to the default clan. The tests reach the wolf as animal 0, so
    // no other animal may come before it.
    sim::ClanWorldOptions save() const override {
        sim::ClanWorldOptions options = default_save();
        options.members.push_back({kOutsider, "Eydis", 2, 1, false, true, {300, 300, 100}, 0});
        // Far enough from everyone not to attack by itself; outcome 2: a heavy wound.
        options.animals.push_back({kWolfPath, {5000, 5000, 100}, 60.0f, 2});
        return options;
    }

    void SetUp() override {
        AdapterWorld::SetUp();
        // The module's combat detours on the stand-in's combat functions, as install_hooks does.
        for (const native::DetourEntry& entry : native::detour_entries()) {
            const auto function = sim::GameImage::function_at(native::layout::game_function(entry.function).rva);
            ASSERT_TRUE(function.has_value());
            // Picks the combat hooks by their place in the enumeration, so they must stay together
            // between combat_phase and combat_confirm.
            if (entry.hook < native::Hook::combat_phase || entry.hook > native::Hook::combat_confirm) continue;
            // The slot's present target becomes the trampoline before the detour replaces it, so
            // the detour can still reach the game's function. The same target is kept for
            // TearDown.
            native::set_trampoline(entry.hook, image_.slot_target(*function));
            image_.set_function_body(*function, entry.detour);
            hooked_.emplace_back(*function, native::trampoline(entry.hook));
        }
    }
    // Puts the functions' own bodies back while the image still stands, before the base class
    // takes its world down.
    void TearDown() override {
        for (const auto& [function, body] : hooked_) image_.set_function_body(function, body);
        AdapterWorld::TearDown();
    }

    // Changes the mode alone and leaves the rest of the control record as it was.
    void role(ClockMode mode) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.clock_control.mode = mode;
    }
    // The role is set before the first of these frames, so the adapter never becomes active in the
    // wrong one. Only the first six characters are compared, because an active status goes on with
    // further fields.
    void become_active(ClockMode mode) {
        role(mode);
        ASSERT_EQ(frames_until("active").substr(0, 6), "active");
    }
    // Decodes the queue without emptying it, so a second call sees the same events again and a
    // check for none covers the whole test so far. Records that do not decode are passed over.
    std::vector<PresentationEvent> published(PresentationKind kind) {
        std::vector<PresentationEvent> events;
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        for (const native::QueuedEvent& queued : shared.outgoing_events) {
            const auto event = tirramund::exchange::decode_presentation_event(queued.record);
            if (event && event->kind == kind) events.push_back(*event);
        }
        return events;
    }
    // Replaces the list of received events, so a test that wants an earlier event offered again
    // has to name it again.
    void receive(std::vector<PresentationEvent> events) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.received_presentation = std::move(events);
    }
    std::vector<std::string> log_lines() {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        return shared.presentation_log_queue;
    }
    const sim::Animal& wolf() { return clan_world().wildlife().animal(0); }
    // Places the wolf 150 units from the member along x with y and z equal, near enough to fight
    // and easy to recognise in the published placement.
    void wolf_beside(std::uint32_t id) {
        const sim::Vec3 at = location(id);
        sim::place_actor(wolf().body.actor, {at.x + 150, at.y, at.z});
    }

    // Each hooked function with the body it had before the detour was laid.
    std::vector<std::pair<sim::GameFunctionId, void*>> hooked_;
};

// Builds an event as the remote host would send it about a fight between the wolf and the local
// player. A health of -1 marks a phase that carries none, and the result is set for phase 1, the
// outcome, alone.
PresentationEvent host_combat(std::uint64_t sequence, std::uint8_t phase, std::uint8_t outcome, float health) {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = kRemote;
    event.kind = PresentationKind::combat_event;
    event.combat.target = kPlayed;
    event.combat.phase = phase;
    event.combat.result = phase == 1 ? 1 : 0;
    event.combat.outcome = outcome;
    event.combat.health = health;
    event.combat.animal = kWolf;
    return event;
}

TEST_F(AdapterCombatTest, HostPublishesTheFightAsItPlaysOut) {
    become_active(ClockMode::host);
    wolf_beside(kPlayed);
    clan_world().wildlife().attack(0, actor(kPlayed));
    frames(90);  // 1.5 s
    // Phase and health tell the fight's course: phase 2 carries the member's health, 85 after the
    // bite and 75 after the wound, and phase 4 the animal's, 50 after the strike back. The other
    // phases carry -1.
    std::vector<std::pair<int, float>> phases;
    for (const PresentationEvent& event : published(PresentationKind::combat_event)) {
        EXPECT_EQ(event.combat.target, kPlayed);
        EXPECT_EQ(event.combat.animal, kWolf);
        phases.emplace_back(event.combat.phase, event.combat.health);
    }
    // Start, the blow, the counter-blow, the heavy wound's outcome and its damage, the end.
    EXPECT_EQ(phases, (std::vector<std::pair<int, float>>{{0, -1}, {2, 85}, {4, 50}, {1, -1}, {2, 75}, {3, -1}}));
    const auto start = published(PresentationKind::combat_event).front().combat;
    // The start must carry the place where the animal really stood, 150 units along x from the
    // member, since a client puts its own animal there.
    EXPECT_FLOAT_EQ(start.placement[0], location(kPlayed).x + 150);
    // The number of wounds matches the outcome 2 chosen in save().
    EXPECT_EQ(clan_world().wildlife().wounds(actor(kPlayed)), 2u);
    // Without the combat laboratory no diagnostic line is written.
    for (const std::string& line : log_lines()) EXPECT_NE(line.rfind("combat\t", 0), 0u) << line;
}

TEST_F(AdapterCombatTest, ClientSuppressesItsAnimalAndReplaysTheHostsFightToTheSameEnd) {
    become_active(ClockMode::client);
    wolf_beside(kPlayed);
    clan_world().wildlife().attack(0, actor(kPlayed));
    frames(10);
    // The attack was made in this game, but on a client it must not become a fight; it is counted
    // as suppressed and not as started.
    EXPECT_EQ(clan_world().wildlife().fights_started(), 0u);
    EXPECT_GE(counters().combat_suppressed, 1u);
    EXPECT_EQ(counters().combat_started, 0u);
    // The host's fight, as its events arrive: the animal stands elsewhere in this game.
    sim::place_actor(wolf().body.actor, {1000, 1000, 100});
    PresentationEvent start = host_combat(100, 0, 0, -1);
    // The first three numbers are the position. The wolf was just moved to 1000, 1000, 100, so
    // finding it within one unit of 150, 0, 100 shows that the start event brought it here.
    start.combat.placement = {150, 0, 100, 0, 0, 0};
    receive({start});
    frames(30);
    EXPECT_EQ(clan_world().wildlife().fights_started(), 1u);
    EXPECT_EQ(counters().combat_started, 1u);
    EXPECT_LT(sim::distance(sim::actor_location(wolf().body.actor), {150, 0, 100}), 1.0f);
    // The start comes a second time with its old sequence 100, and the count of fights is still 1
    // at the end, so an event already applied is not applied again.
    receive({start, host_combat(101, 2, 0, 85), host_combat(102, 4, 0, 50), host_combat(103, 1, 2, -1),
             host_combat(104, 2, 0, 75), host_combat(105, 3, 0, -1)});
    frames(30);
    // Both healths are the last values the events carried, 75 for the member and 50 for the wolf.
    EXPECT_FLOAT_EQ(sim::character_health(actor(kPlayed)), 75.0f);
    EXPECT_EQ(clan_world().wildlife().wounds(actor(kPlayed)), 2u);
    EXPECT_FLOAT_EQ(sim::character_health(wolf().body.actor), 50.0f);
    EXPECT_EQ(field("animal_states"), "1");
    EXPECT_TRUE(published(PresentationKind::combat_event).empty());  // a client never publishes combat
    // The animal dies in the host's game; a later start with it starts nothing, and it stays dead.
    receive({host_combat(106, 1, 6, -1), host_combat(107, 0, 0, -1), host_combat(108, 4, 0, 30)});
    // Event 106 ends the fight with outcome 6, the animal's death. Event 107 would start another
    // fight and 108 would give the animal 30 health; both must leave it dead and the count of
    // fights at 1.
    frames(30);
    EXPECT_TRUE(sim::character_dead(wolf().body.actor));
    EXPECT_EQ(clan_world().wildlife().fights_started(), 1u);
    // The logged health is 0 and not the 30 of event 108. The six decimals and the newline belong
    // to the line, because it is looked up as a whole.
    const std::string health_line = "combat\tanimal health=0.000000 actor=" + kWolf + "\n";
    const auto lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), health_line), lines.end());
}

// The (type, source) of every damage diagnostic line.
std::vector<std::pair<unsigned, unsigned>> damage_lines(const std::vector<std::string>& lines) {
    std::vector<std::pair<unsigned, unsigned>> found;
    for (const std::string& line : lines) {
        unsigned type = 0, source = 0;
        // sscanf returns 2 only if the fixed words match up to the second number and both numbers
        // are read, so other lines fall through without a separate test.
        if (std::sscanf(line.c_str(), "combat\tdamage type=%u source=%u", &type, &source) == 2) {
            found.emplace_back(type, source);
        }
    }
    return found;
}

TEST_F(AdapterCombatTest, HostReadsTheFightsResultAndEachDamagesTypeAsTheGameMeansThem) {
    // Starts the adapter anew with the laboratory on. This has to come before become_active, which
    // waits for the new run.
    start(0, false, true);  // with the combat laboratory: damage lines
    become_active(ClockMode::host);
    wolf_beside(kPlayed);
    clan_world().wildlife().attack(0, actor(kPlayed));
    frames(90);
    std::vector<std::pair<int, int>> results;  // (result, outcome) of the outcome and the end
    for (const PresentationEvent& event : published(PresentationKind::combat_event)) {
        // Phases 1 and 3 are the outcome and the end. Both must name the same winner and the same
        // outcome.
        if (event.combat.phase != 1 && event.combat.phase != 3) continue;
        results.emplace_back(event.combat.result, event.combat.outcome);
    }
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{sim::kAnimalPrevailed, 2}, {sim::kAnimalPrevailed, 2}}));
    // The wolf's bite, the member's strike back, what the heavy wound then takes.
    const std::vector<std::pair<unsigned, unsigned>> expected = {
        {sim::kBiteDamage, 1}, {sim::kStrikeDamage, 1}, {sim::kBleedingDamage, 8}};
    // Compared as a whole list, so the order of the three damages counts, and so would any extra
    // line.
    EXPECT_EQ(damage_lines(log_lines()), expected);
}

TEST_F(AdapterCombatTest, ClientFinishesOnlyTheMembersFightWithAnotherAttacker) {
    become_active(ClockMode::client);
    // The fight belongs to the played member's own equipment; the cases below change who attacks
    // in it.
    const std::uintptr_t own_fight = sim::equipment_of(actor(kPlayed)).combat;
    // The event names the attacker by path, so the member needs a path of its own for the case in
    // which it is its own attacker.
    sim::set_path_name(actor(kPlayed), u"/Game/Maps/Valley.Valley:PersistentLevel.Arna_Character_1");
    struct Case {
        const char* what;
        std::uintptr_t attacker;
        bool finished;
    };
    const Case cases[] = {
        {"attacked by itself", actor(kPlayed), false},
        {"attacked by the wolf", wolf().body.actor, true},
    };
    std::uint64_t sequence = 300;
    for (const Case& c : cases) {
        // Attacker and defender are written straight into the member's fight, so no real fight has
        // to run before the finish arrives. The defender is the member in both cases.
        sim::put_weak_reference(own_fight + sim::engine::combat_service::kAttacker, c.attacker);
        sim::put_weak_reference(own_fight + sim::engine::combat_service::kDefender, actor(kPlayed));
        PresentationEvent finish = host_combat(++sequence, 1, 4, -1);  // the first finishing function
        const std::u16string attacker_path = sim::path_name(c.attacker);
        // Copies the UTF-16 units one by one into chars, which keeps the text intact because both
        // paths are plain ASCII.
        finish.combat.animal.assign(attacker_path.begin(), attacker_path.end());
        const float before = sim::character_health(actor(kPlayed));
        // The counter runs on from case to case, so each case compares against its value just
        // before the event.
        const std::uint64_t unresolved = counters().combat_unresolved;
        receive({finish});
        frames(150);  // 2.5 s: an event not applied by then is given up
        const float taken = before - sim::character_health(actor(kPlayed));
        // A finish by the wolf costs the member the first finishing damage. With the member as its
        // own attacker nothing is taken, and the event ends up counted as unresolved.
        EXPECT_FLOAT_EQ(taken, c.finished ? sim::kFirstFinishDamage : 0.0f) << c.what;
        EXPECT_EQ(counters().combat_unresolved - unresolved, c.finished ? 0u : 1u) << c.what;
    }
}

TEST_F(AdapterCombatTest, HostsRecruitIsConvertedOnTheClient) {
    become_active(ClockMode::host);
    // The outsider must be observed before it is recruited, because the confirmation has to carry
    // a byte that joining changes.
    frames(40);  // a roster step sees the outsider
    EXPECT_EQ(field("observed_outsiders"), "1");
    // Kept from before the recruitment; the assertion after it makes sure the byte really changed,
    // as otherwise the later comparison would prove nothing.
    const std::uint8_t third = sim::third_identity_byte(member(kOutsider).entry.process);
    clan_world().recruit(kOutsider);
    ASSERT_NE(sim::third_identity_byte(member(kOutsider).entry.process), third) << "joining changes it";
    frames(40);
    const auto confirmations = published(PresentationKind::recruitment_confirmation);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].recruitment.recruit, kOutsider);
    EXPECT_EQ(confirmations[0].recruitment.player, kPlayed);
    // For the outsider 40 the group value is 1040, the same number the client test below sends.
    EXPECT_EQ(confirmations[0].recruitment.group_value, 1000 + kOutsider);
    EXPECT_EQ(confirmations[0].recruitment.third_demographic, third) << "the outsider's, before it joined";
    EXPECT_EQ(field("recruits_confirmed"), "1");
    EXPECT_EQ(field("observed_outsiders"), "0");
}

TEST_F(AdapterCombatTest, ClientConvertsOnConfirmationAndHostConfirmsOnlyNearThePuppet) {
    become_active(ClockMode::client);
    frames(40);
    PresentationEvent confirmation;
    confirmation.sequence = 900;
    confirmation.member = kRemote;
    confirmation.kind = PresentationKind::recruitment_confirmation;
    // The recruit, its group value 1040 and the remote player who recruited it come first; the
    // last value is the outsider's third identity byte as it stands before joining.
    confirmation.recruitment = {kOutsider, 1000 + kOutsider, kRemote, 2, 1,
                                sim::third_identity_byte(member(kOutsider).entry.process)};
    receive({confirmation});
    frames(40);
    // Read straight from the member's process, so the check covers the game's state and not just
    // the adapter's count.
    EXPECT_EQ(sim::get<std::uint8_t>(member(kOutsider).entry.process + sim::engine::member_process::kStatus), 2);
    EXPECT_EQ(field("recruits_confirmed"), "1");
    // A client that converts a recruit on the host's word must not report that recruitment back as
    // one of its own.
    EXPECT_TRUE(published(PresentationKind::recruitment_report).empty());
}

}  // namespace
