/*
 * Turns the worker's member assignment into a switch of the local player, decided tick by tick
 * from session.selection. selection_step picks the phase: attempt requests the switch,
 * handover_check waits for the body and teleports it, and active_check watches for its loss;
 * settle_handover then checks the position from the active cycle. The switch is a request to the
 * game, so its effect is looked for in later ticks instead of being assumed. While the assigned
 * seat is lost, replacement_check holds the body the game offered until hand_back_previous_body
 * returns it. Failed requirements leave by exception.
 */
#include "native/tick/member_selection.hpp"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "native/players/clan_records.hpp"
#include "native/players/clan_roster.hpp"
#include "native/identity/code_identity.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/game/mesh_identity.hpp"
#include "native/session/native_state.hpp"
#include "native/tick/remote_players.hpp"
#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
namespace sig = layout::signatures;
using F = layout::GameFunctionId;

constexpr const char* kLinkedGamePlayerRequired = "ERROR: game player linked to the supplied clan required";
constexpr const char* kActiveGamePlayerRequired = "ERROR: active game player matching the clan required";
constexpr const char* kPlayerTransitionRequiresInspection = "ERROR: native player transition requires inspection";

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }


bool read_pawn(std::uintptr_t game_player, std::uintptr_t& pawn) {
    return read_field(game_player, offsets::kGamePlayerPawn, pawn);
}

// A play state that cannot be read counts as not playing. The pointer from the first read is the
// base of the second, so the order matters.
bool is_playing(std::uintptr_t game_player) {
    std::uintptr_t play_state = 0;
    std::uint8_t playing = 0;
    return read_field(game_player, offsets::kGamePlayerPlayState, play_state) &&
           read_field(play_state, offsets::kPlayStatePlaying, playing) && playing != 0;
}

// Creates the switch-character event and dispatches it to the game player's event target.
bool request_switch(const GameImage& image, const GameCalls& game, std::uintptr_t game_player,
                    const RosterMember& member) {
    std::uintptr_t target = 0;
    if (!game.resolve_weak_reference(game_player + offsets::kGamePlayerEventTarget, target) || target == 0) {
        return false;
    }
    std::uintptr_t event_class = 0;
    if (!platform::guarded_call(game_function_as<sig::FindClass>(image, F::find_class), event_class, std::uintptr_t{0},
                                layout::kAnyPackage, layout::kSwitchCharacterEventClass, false) ||
        event_class == 0) {
        return false;
    }
    std::uintptr_t event = 0;
    if (!platform::guarded_call(game_function_as<sig::ConstructObject>(image, F::construct_object), event, event_class,
                                target, std::uint64_t{0}, std::uint32_t{0}, std::uint32_t{0}, std::uintptr_t{0},
                                false, static_cast<void*>(nullptr), false) ||
        event == 0) {
        return false;
    }
    std::uint32_t count = 0;
    // A count of 0 belongs to a reference that nobody holds any more, and adding to it would not
    // bring the object back. A value over 1,000,000 is refused as implausible for a count.
    if (!read_field(member.reference, offsets::kMemberReferenceCount, count) || count < 1 ||
        count > kMaxMemberReferenceCount) {
        return false;
    }
    // The game releases this reference when it has handled the event. The count is game memory: the
    // increment runs under the fault guard, and only on a count the atomic can address.
    const std::uintptr_t count_address = member.reference + offsets::kMemberReferenceCount;
    // std::atomic_ref has undefined behaviour on a misaligned object. With a required alignment of
    // 4, an address of the form 4n + 2 leaves a remainder of 2 and is refused.
    if (count_address % std::atomic_ref<std::uint32_t>::required_alignment != 0 ||
        !platform::guarded_invoke(
            [](void* address) { std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(address)).fetch_add(1); },
            reinterpret_cast<void*>(count_address))) {
        return false;
    }
    // The && chain keeps the dispatch last: the event reaches the target only after its four
    // fields were written and the reference was counted up, so the later release has a count of
    // its own to take.
    return platform::guarded_write_value<std::uint8_t>(event + offsets::kSwitchEventActive,
                                                       layout::offsets::kSwitchEventActiveValue) &&
           platform::guarded_write_value(event + offsets::kSwitchEventProcess, member.process) &&
           platform::guarded_write_value(event + offsets::kSwitchEventReference, member.reference) &&
           platform::guarded_write_value<std::uint8_t>(event + offsets::kSwitchEventMode,
                                                       layout::offsets::kSwitchEventModeValue) &&
           platform::guarded_call(game_function_as<sig::DispatchEvent>(image, F::dispatch_event), target, event);
}

// Publishes a status text the selection ended its step with, clearing the local outputs.
void publish_selection_loss(AdapterSession& session, const std::string& status,
                            const std::optional<std::string>& clan_records) {
    // session.local belongs to the session and is cleared outside the lock. The shared texts below
    // change together under the mutex, so a reader holding it cannot see an old pose beside the
    // new status.
    session.local = LocalCapture{};
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    shared.local_pose_text.clear();
    shared.local_avatar_blob.clear();
    shared.outgoing_events.clear();
    if (clan_records) shared.clan_roster_text = *clan_records;
    shared.status_text = status;
}

// Handles a tick in which the assigned body is not played. With assigned 0 no seat can be named as
// lost, so the timer is reset and the status stays waiting_replacement. The callers end the tick
// afterwards.
void replacement_check(AdapterSession& session, std::uint32_t assigned, std::uint32_t current, std::uintptr_t pawn,
                       std::int64_t now_ns) {
    SelectionState& selection = session.selection;
    const GameCalls& game = session.game;
    const SessionStart& start = session.start;
    // Keep the body the game gave the player from its controller until the seat is settled.
    if (!(selection.previous && selection.previous->member == current && selection.previous->body == pawn)) {
        hand_back_previous_body(session);
        std::uintptr_t controller = 0;
        std::uint8_t control = 0;
        // The record is set only when take_body succeeded; otherwise the condition above stays
        // true and the next tick tries again.
        if (read_field(pawn, offsets::kPawnController, controller) && controller != 0 &&
            read_field(pawn, offsets::kPawnControlFlags, control) && (control & offsets::kPawnControlled) != 0 &&
            game.take_body(pawn, controller)) {
            selection.previous = PreviousBody{current, pawn};
        }
    }
    // Waiting for a replacement; the seat counts as lost once another member was played for 1 s.
    std::string status = "selecting\nphase=waiting_replacement";
    // With member 7 assigned and 9 played since t = 5.0 s, the status becomes seat_lost from t =
    // 6.0 s on. A tick that breaks one of these conditions clears the start time, so the second
    // must be uninterrupted.
    if (assigned != 0 && current != 0 && assigned != current && is_playing(start.game_player)) {
        if (!selection.replacement_started_ns) selection.replacement_started_ns = now_ns;
        if (now_ns - *selection.replacement_started_ns >= kSeatLostAfterNs) {
            // The flag tells a member that left the roster from one that is merely not played:
            // with 7 gone and 9 played, the line after seat_lost holds 7, a tab and 1.
            const bool gone = !find_roster_member(read_clan_roster(start.clan), assigned).has_value();
            status = "seat_lost\n" + std::to_string(assigned) + "\t" + (gone ? "1" : "0") +
                     "\nunconfirmed_member=" + std::to_string(current);
        }
    } else {
        selection.replacement_started_ns.reset();
    }
    // The clan records for the seat lobby, every 500 ms.
    std::optional<std::string> records;
    AdapterTickState& tick = session.tick;
    if (now_ns >= tick.next_roster_ns) {
        tick.next_roster_ns = now_ns + kRosterPeriodNs;
        records = clan_records_text(game, start.clan);
    }
    publish_selection_loss(session, status, records);
}

SelectionOutcome waiting(const char* phase) {
    publish_status(std::string("selecting\nphase=") + phase);
    return SelectionOutcome::end_tick;
}

// Runs after attempt has requested a switch, until the body was teleported once. It ends the tick
// even on success; the active cycle starts in a later tick, through active_check.
SelectionOutcome handover_check(AdapterSession& session, std::int64_t now_ns) {
    SelectionState& selection = session.selection;
    const GameCalls& game = session.game;
    const SessionStart& start = session.start;
    // The limit counts from the request, not from the last progress: a handover requested at 10 s
    // raises in the first tick after 40 s.
    if (now_ns > selection.handover_deadline_ns) fail("ERROR: native body handover timeout");
    std::uint32_t current = 0;
    std::uintptr_t pawn = 0;
    // These must all hold in the same tick: the first wait is over, the clan names the assigned
    // member as current, and the pawn has the mesh identity that attempt noted before the switch.
    // The mesh test keeps the teleport from moving a different body that the player still holds
    // during the change.
    if (now_ns >= selection.settle_deadline_ns && is_playing(start.game_player) &&
        read_current_member(start.clan, current) && current == selection.assigned && read_pawn(start.game_player, pawn) &&
        pawn != 0 && mesh_identity(game, session.mesh_identities, pawn) == selection.target_mesh) {
        bool teleported = false;
        if (!game.teleport_actor(pawn, selection.target.location, selection.target.rotation, teleported) ||
            !teleported) {
            fail("ERROR: selected member position restoration required");
        }
        selection.position_applied = true;
        // The same deadline field now serves the second wait, which settle_handover reads before
        // it checks the position.
        selection.settle_deadline_ns = now_ns + kSettleAfterTeleportNs;
        return waiting("settling");
    }
    return waiting("body_handover");
}

// One try to get the wanted member played, repeated by selection_step until selected is set.
// States that may still come right return a waiting phase and leave selected false.
SelectionOutcome attempt(AdapterSession& session, std::int64_t now_ns) {
    SelectionState& selection = session.selection;
    const GameCalls& game = session.game;
    const std::uintptr_t clan = session.start.clan;
    const std::uintptr_t game_player = session.start.game_player;
    // The player must be playing its own current member's body.
    if (!is_playing(game_player)) return waiting("waiting_for_playing");
    // Without an assignment the member already played is the wanted one, so select_member only
    // validates the link and body.
    std::uint32_t wanted = selection.assigned;
    if (wanted == 0 && !read_current_member(clan, wanted)) fail("ERROR: active local pawn required");
    std::uint32_t current = 0;
    if (!read_current_member(clan, current)) fail("ERROR: current member required for selection");
    std::uintptr_t pawn = 0;
    std::uintptr_t current_body = 0;
    read_pawn(game_player, pawn);
    // The clan's current member and the player's pawn must agree. While they differ select_member
    // would raise, so this waits instead.
    if (current == 0 || !game.member_character(clan, current, current_body) || current_body == 0 ||
        current_body != pawn) {
        return waiting("waiting_for_local_member");
    }
    // Where the wanted member stands; its puppet is given back before the switch is requested.
    ActorPose target;
    std::uintptr_t wanted_body = 0;
    if (wanted != current) {
        if (!game.member_character(clan, wanted, wanted_body) || wanted_body == 0 ||
            !read_actor_pose(game, wanted_body, target)) {
            // After an earlier assignment a missing body is handled as a replacement; passing 0
            // keeps seat_lost from being reported.
            if (selection.ever_assigned) {
                replacement_check(session, 0, current, pawn, now_ns);
                return SelectionOutcome::end_tick;
            }
            return waiting("waiting_for_assigned_member");
        }
    }
    // lease_upkeep keeps a puppet's logic and ticks switched off, and with its entry left in place
    // it would go on doing so to the body the player takes over. The target pose was read before
    // this, so restoring cannot shift it.
    if (has_remote_entry(session, wanted) && !restore_and_remove(session, wanted)) {
        fail("ERROR: assigned member lease restoration required");
    }
    selection.target_mesh = wanted != current ? mesh_identity(game, session.mesh_identities, wanted_body) : 0;
    hand_back_previous_body(session);
    const std::string result = select_member(game.image(), clan, wanted, game_player);
    if (result != "OK") throw std::runtime_error(result);
    if (wanted != current) {
        selection.target = target;
        selection.handover_pending = true;
        // For a request at t = 0 the teleport comes at 250 ms at the earliest and the position
        // check 750 ms after it, so at 1 s at the earliest.
        selection.settle_deadline_ns = now_ns + kSettleBeforeTeleportNs;
        selection.handover_deadline_ns = now_ns + kHandoverTimeoutNs;
    } else {
        // The member is already played: a handover still pending from an earlier assignment is moot.
        selection.handover_pending = false;
    }
    selection.selected = true;
    if (selection.handover_pending) return waiting("body_handover");
    return SelectionOutcome::active;
}

SelectionOutcome active_check(AdapterSession& session, std::int64_t now_ns) {
    SelectionState& selection = session.selection;
    const SessionStart& start = session.start;
    // Before the first assignment there is no seat to lose, so the player may change members
    // freely.
    if (selection.ever_assigned) {
        std::uint32_t current = 0;
        std::uintptr_t pawn = 0;
        read_current_member(start.clan, current);
        read_pawn(start.game_player, pawn);
        if (current != selection.assigned || pawn == 0) {
            replacement_check(session, selection.assigned, current, pawn, now_ns);
            return SelectionOutcome::end_tick;
        }
    }
    // The assigned body is played, so a substitute goes back and a later loss starts a new
    // one-second count.
    hand_back_previous_body(session);
    selection.replacement_started_ns.reset();
    return SelectionOutcome::active;
}

}  // namespace

// Checks run from the caller's objects to the member's reference, and the event is dispatched
// last. OK means that the request was sent or that the member is already played; a requested
// switch may still be to come. Refusals are raised.
std::string select_member(const GameImage& image, std::uintptr_t clan, std::uint32_t member,
                          std::uintptr_t game_player) {
    // Game thread, live objects and the code of the functions the switch relies on.
    require_game_thread(image);
    require_live_uobject(image, clan);
    require_live_uobject(image, game_player);
    require_code_identity(image, F::get_member_character, "ERROR: GetMemberCharacter code identity required");
    require_code_identity(image, F::switch_player, "ERROR: UGCGamePlayer::SwitchPlayer code identity required");
    const GameCalls game(image);
    // The game player belongs to the clan...
    std::uintptr_t linked_clan = 0;
    // The code identity is tested before the function is called, so unexpected code there is
    // refused instead of being run.
    if (!code_identity_matches(image, F::resolve_weak_reference) ||
        !game.resolve_weak_reference(game_player + offsets::kGamePlayerClan, linked_clan) || linked_clan != clan) {
        fail(kLinkedGamePlayerRequired);
    }
    // ...and plays its current member's body.
    std::uint32_t current = 0;
    std::uintptr_t body = 0;
    std::uintptr_t pawn = 0;
    std::uintptr_t controller = 0;
    std::uintptr_t play_state = 0;
    if (!read_current_member(clan, current) || !game.member_character(clan, current, body) || body == 0 ||
        !read_pawn(game_player, pawn) || body != pawn ||
        !read_field(game_player, offsets::kGamePlayerController, controller) || controller == 0 ||
        !read_field(game_player, offsets::kGamePlayerPlayState, play_state) || play_state == 0) {
        fail(kActiveGamePlayerRequired);
    }
    // Answered after the link and body checks, so OK for the current member still means that the
    // player is in its body.
    if (member == current) return "OK";
    // The wanted member: in the roster, adult or elder, spawned, with a reference the game owns.
    const std::optional<RosterMember> entry = find_roster_member(read_clan_roster(clan), member);
    if (!entry) fail("ERROR: select an available NPC member ID");
    std::uint8_t life_stage = 0;
    if (!read_field(entry->process, offsets::kProcessLifeStage, life_stage) ||
        (life_stage != offsets::kLifeStageAdult && life_stage != offsets::kLifeStageElder)) {
        fail("ERROR: select an adult or elder clan member");
    }
    std::uintptr_t member_body = 0;
    if (!game.member_character(clan, member, member_body) || member_body == 0) {
        fail("ERROR: select a spawned clan member");
    }
    std::uintptr_t reference_word = 0;
    // The first word at the reference must point into the game's image; this is tested before
    // request_switch writes to the count.
    if (!read_field(entry->reference, 0, reference_word) || !image.contains(reference_word)) {
        fail("ERROR: game-owned member reference required");
    }
    if (!request_switch(image, game, game_player, *entry)) fail(kPlayerTransitionRequiresInspection);
    return "OK";
}

// The order matters: a changed assignment comes first, then an unfinished attempt, then the
// handover, then the watch over the played body. For a spectator a nonzero assigned is ignored and
// the stored target stays.
SelectionOutcome selection_step(AdapterSession& session, std::int64_t now_ns, std::uint32_t assigned) {
    SelectionState& selection = session.selection;
    const SessionStart& start = session.start;
    // The worker's assignment: none (or spectating) keeps the current target, and losing an earlier
    // one is a replacement; a changed one starts over.
    if (start.spectator || assigned == 0) {
        // selection.assigned is kept here, so when the same ID returns the step goes on without a
        // new attempt.
        if (selection.ever_assigned && assigned == 0) {
            std::uint32_t current = 0;
            std::uintptr_t pawn = 0;
            read_current_member(start.clan, current);
            read_pawn(start.game_player, pawn);
            replacement_check(session, 0, current, pawn, now_ns);
            return SelectionOutcome::end_tick;
        }
    } else {
        selection.ever_assigned = true;
        if (assigned != selection.assigned) {
            selection.assigned = assigned;
            selection.selected = false;
            selection.position_applied = false;
            selection.replacement_started_ns.reset();
            return attempt(session, now_ns);
        }
    }
    if (!selection.selected) return attempt(session, now_ns);
    // After the teleport position_applied is true, so active_check runs although the handover is
    // still open for settle_handover.
    if (selection.handover_pending && !selection.position_applied) return handover_check(session, now_ns);
    return active_check(session, now_ns);
}

// Answers true while the wait lasts, and false both when no handover is open and when this call
// closes one.
bool settle_handover(AdapterSession& session, std::int64_t now_ns, std::uint32_t member, const ActorPose& pose) {
    SelectionState& selection = session.selection;
    if (!selection.handover_pending) return false;
    if (now_ns < selection.settle_deadline_ns) {
        publish_status("selecting\nmember=" + std::to_string(member));
        return true;
    }
    // Squares are compared: 60 units off in x and 80 in y give 3,600 + 6,400 = 10,000, which still
    // passes; 61 and 80 give 10,121 and raise.
    if (squared_distance(pose.location, selection.target.location) > kSettledSquaredDistance) {
        fail("ERROR: selected member settled position verification required");
    }
    selection.handover_pending = false;
    return false;
}

void hand_back_previous_body(AdapterSession& session) {
    SelectionState& selection = session.selection;
    const GameCalls& game = session.game;
    const std::uintptr_t clan = session.start.clan;
    if (!selection.previous) return;
    // Copied and cleared before the lookup, so one record leads to at most one return, even when
    // the calls below fail. The body goes back only if the member still resolves to it; after a
    // respawn the stored address may belong to something else.
    const PreviousBody previous = *selection.previous;
    selection.previous.reset();
    std::uintptr_t body = 0;
    std::uintptr_t controller = 0;
    if (game.member_character(clan, previous.member, body) && body == previous.body && body != 0 &&
        read_field(body, offsets::kPawnController, controller)) {
        game.give_back_body(body, controller);
    }
}

// Makes no game call, so it does not touch the recorded address, which may no longer refer to a
// live body.
void forget_previous_body(AdapterSession& session) { session.selection.previous.reset(); }

}  // namespace tirramund::native
