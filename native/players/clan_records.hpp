#pragma once
// The clan records text: one line per clan member, the current member first, then the others in
// roster order: member ID, body address (0 when not spawned), current (0 or 1), life stage, second
// demographic value, available (0 or 1). The file worker writes it to clan-roster.tsv for the seat
// lobby; tirramund_clan_records returns it.

#include <cstdint>
#include <string>

#include "native/game/game_calls.hpp"

namespace tirramund::native {

// Throws the roster messages and those of the records ("ERROR: current member ID required",
// "ERROR: GetMemberCharacter access fault", "ERROR: clan member demographics required",
// "ERROR: live clan member process required").
std::string clan_records_text(const GameCalls& game, std::uintptr_t clan);

}  // namespace tirramund::native
