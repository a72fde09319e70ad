#pragma once
// Taking a member away from the game's control (the three leases plus the roster flag and mesh update
// byte) and giving it back.

#include <cstdint>

#include "native/players/clan_roster.hpp"
#include "native/game/game_calls.hpp"
#include "native/players/remote_entry.hpp"

namespace tirramund::native {

// Roster flag bytes below this are leased (written 1) and restored later.
inline constexpr std::uint8_t kRosterFlagLeaseBelow = 2;

// Takes the leases of a new entry (actor and process already set). Throws the lease messages; what
// was taken before a failure is saved in the entry, so restoring it gives that back.
void take_leases(const GameCalls& game, std::uintptr_t clan, const RosterMember& member, RemoteEntry& entry,
                 std::int64_t now_ns);

// Gives the game its control back; true only when every step succeeded. Throws the roster messages
// when the clan roster cannot be read.
bool restore_entry(const GameCalls& game, std::uintptr_t clan, const RemoteEntry& entry);

// Finishes a custom animation the actor plays; false when its holder or state cannot be read or the
// game faults.
bool finish_custom_animation(const GameCalls& game, std::uintptr_t actor);

}  // namespace tirramund::native
