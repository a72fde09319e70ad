/*
 * Switches off the game's own updates of one clan member and later puts them back as they were.
 * take_leases first writes the two leased bytes and records the other states in entry.saved, and
 * only then disables updates through game calls. restore_entry plays the saved values back, after
 * comparing the roster member, actor, movement component and controller with the pointers the
 * entry recorded. Both finish a running custom animation before they switch logic or ticks.
 */
#include "native/players/remote_leases.hpp"

#include <stdexcept>
#include <string>

#include "native/layout/game_layout_clan.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

bool logic_bit(std::uint32_t flags) { return (flags & layout::offsets::kLogicEnabledBit) != 0; }

}  // namespace

bool finish_custom_animation(const GameCalls& game, std::uintptr_t actor) {
    std::uintptr_t holder = 0;
    std::uintptr_t state = 0;
    // A null holder or state is as unreadable as a dangling one: read_field refuses both.
    if (!read_field(actor, offsets::kCharacterCustomAnimation, holder) ||
        !read_field(holder, offsets::kCustomAnimationState, state)) {
        return false;
    }
    std::uint8_t active = 0;
    if (!read_field(state, offsets::kCustomAnimationActive, active)) return false;
    // Nothing to finish counts as success; the game is called only while the active byte is not 0.
    return active == 0 || game.finish_custom_animation(holder);
}

void take_leases(const GameCalls& game, std::uintptr_t clan, const RosterMember& member, RemoteEntry& entry,
                 std::int64_t now_ns) {
    SavedGameStates& saved = entry.saved;
    // Roster flag and mesh update byte: guarded writes whose failure leaves nothing to restore.
    if (member.member_object != 0) {
        std::uint8_t flag = 0;
        // A flag of 0 or 1 becomes 1 and is remembered; from 2 up the byte is left alone. The
        // object is recorded only after the write succeeded, so restoring never touches a byte
        // that was not leased.
        if (read_field(member.member_object, offsets::kMemberObjectRosterFlag, flag) && flag < kRosterFlagLeaseBelow &&
            platform::guarded_write_value<std::uint8_t>(member.member_object + offsets::kMemberObjectRosterFlag, 1)) {
            saved.roster_flag_object = member.member_object;
            saved.roster_flag = flag;
        }
    }
    if (entry.mesh != 0) {
        std::uint8_t update = 0;
        if (read_field(entry.mesh, offsets::kMeshUpdate, update) &&
            platform::guarded_write_value<std::uint8_t>(entry.mesh + offsets::kMeshUpdate, 0)) {
            saved.mesh_update_saved = true;
            saved.mesh_update = update;
        }
    }
    // This state and those below must be read before the disabling calls. Read afterwards, they
    // would show the leased state, and restoring would leave the member switched off.
    saved.clan_update_enabled = member_update_enabled(clan, entry.process);

    std::uint32_t flags = 0;
    if (!read_field(entry.actor, offsets::kCharacterFlags, flags) ||
        !game.actor_tick_enabled(entry.actor, saved.actor_tick_enabled) ||
        !read_field(entry.actor, offsets::kCharacterMovement, entry.movement)) {
        fail("ERROR: remote actor update state read failed");
    }
    saved.logic_enabled = logic_bit(flags);
    // A null movement component is accepted: its saved state stays false, and the steps for it are
    // skipped here and in restore_entry. The controller below is treated the same way.
    if (entry.movement != 0 && !game.component_tick_enabled(entry.movement, saved.movement_tick_enabled)) {
        fail("ERROR: movement component tick state read failed");
    }
    if (!read_field(entry.actor, offsets::kPawnController, entry.controller)) fail("ERROR: remote controller read failed");
    if (entry.controller != 0 && !game.actor_tick_enabled(entry.controller, saved.controller_tick_enabled)) {
        fail("ERROR: controller tick state read failed");
    }
    entry.last_update_ns = now_ns;
    // Throws before any update is disabled, although the roster flag and mesh update byte may
    // already be written.
    if (!finish_custom_animation(game, entry.actor)) fail("ERROR: remote custom animation completion required");

    // Clan lease.
    if (saved.clan_update_enabled && !game.set_update_enabled(clan, entry.process, false)) {
        fail("ERROR: clan lease creation failed");
    }
    // AI lease.
    if (entry.controller != 0 && !game.set_actor_tick_enabled(entry.controller, false)) {
        fail("ERROR: AI lease creation failed");
    }
    // Autonomous movement lease.
    if (!game.set_logic_enabled(entry.actor, false) || !game.set_actor_tick_enabled(entry.actor, false) ||
        (entry.movement != 0 && !game.set_component_tick_enabled(entry.movement, false))) {
        // The chain stops at the first refused call, so logic may be off while a tick is still on.
        // restore_entry does not need to know how far this got, as it sets each of them from the
        // saved values.
        fail("ERROR: autonomous movement lease creation failed");
    }
}

// After the roster lookup, ok gathers failures without stopping: each call stands to the left of
// "&& ok", so it runs even when an earlier step failed. Swapping the operands would skip the
// remaining steps after the first failure.
bool restore_entry(const GameCalls& game, std::uintptr_t clan, const RemoteEntry& entry) {
    const std::vector<RosterMember> roster = read_clan_roster(clan);
    const RosterMember* member = nullptr;
    for (const RosterMember& candidate : roster) {
        // The ID alone is not enough: when the member now has another process, the saved states
        // belong to the old one and nothing is written.
        if (candidate.usable && candidate.id == entry.member && candidate.process == entry.process) {
            member = &candidate;
            break;
        }
    }
    if (member == nullptr) return false;

    std::uintptr_t actor = 0;
    const bool actor_read = game.member_character(clan, entry.member, actor);
    bool ok = true;
    // A member object that was replaced since the lease keeps its own flag; this is not counted as
    // a failure.
    if (entry.saved.roster_flag_object != 0 && member->member_object == entry.saved.roster_flag_object) {
        ok = platform::guarded_write_value(member->member_object + offsets::kMemberObjectRosterFlag,
                                           entry.saved.roster_flag) && ok;
    }
    // Calls the game only when the current state differs from the saved one. Both the
    // changed-actor path and the full path below use it.
    const auto restore_clan_update = [&] {
        const bool now_enabled = member_update_enabled(clan, entry.process);
        return now_enabled == entry.saved.clan_update_enabled ||
               game.set_update_enabled(clan, entry.process, entry.saved.clan_update_enabled);
    };
    // With another actor, or none readable, the entry's actor, mesh, movement and controller
    // pointers may be stale. Only the clan update, which goes by process, is given back.
    if (!actor_read || actor != entry.actor) return restore_clan_update() && ok;

    // A failure here returns before the clan update, logic and ticks are given back, so those
    // leases still stand; only the roster flag may have been restored.
    if (!finish_custom_animation(game, entry.actor)) return false;
    ok = restore_clan_update() && ok;
    if (entry.saved.mesh_update_saved) {
        ok = platform::guarded_write_value(entry.mesh + offsets::kMeshUpdate, entry.saved.mesh_update) && ok;
    }
    ok = game.set_logic_enabled(entry.actor, entry.saved.logic_enabled) && ok;
    ok = game.set_actor_tick_enabled(entry.actor, entry.saved.actor_tick_enabled) && ok;
    // The component is read again and gets its saved tick state only if it is still the leased
    // one. A replaced or null component is skipped without failing the restoration; an unreadable
    // one fails it.
    std::uintptr_t movement = 0;
    if (!read_field(entry.actor, offsets::kCharacterMovement, movement)) {
        ok = false;
    } else if (movement != 0 && movement == entry.movement) {
        ok = game.set_component_tick_enabled(movement, entry.saved.movement_tick_enabled) && ok;
    }
    // Same rule for the controller: one the actor gained after the lease was not switched off by
    // it, so its tick is left alone.
    std::uintptr_t controller = 0;
    if (!read_field(entry.actor, offsets::kPawnController, controller)) {
        ok = false;
    } else if (controller != 0 && controller == entry.controller) {
        ok = game.set_actor_tick_enabled(controller, entry.saved.controller_tick_enabled) && ok;
    }
    return ok;
}

}  // namespace tirramund::native
