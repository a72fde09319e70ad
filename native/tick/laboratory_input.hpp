#pragma once
// The laboratory's input on the game thread: the test command of test-command.tsv taken in the tick
// (a new id releases the held test key, a key command presses its key once, a move command feeds
// movement input every tick until its end), the held test key and modifier and their releases.

#include <cstdint>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

// Releases the held test key (a released key call); true when none was held or the call worked
// (counting key_releases). The held key is cleared either way.
bool release_test_key(AdapterSession& session);
// The same for the held test modifier, without a counter.
bool release_test_modifier(AdapterSession& session);
// Releases both, whatever comes of the first (the world changed or the run ends); true when both
// releases worked.
bool release_laboratory_keys(AdapterSession& session);

// Releases a held test modifier whose release time has come; throws when that fails.
void laboratory_modifier_step(AdapterSession& session);
// The test command, key presses and releases and movement input of this tick; throws on failure.
void laboratory_input_step(AdapterSession& session);

// The controller of the game player's pawn when input reaches it (its ignore-input byte is 0), else 0.
std::uintptr_t active_input_controller(const AdapterSession& session);

}  // namespace tirramund::native
