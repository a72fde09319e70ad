#pragma once
// What the laboratory keeps for one run (game thread): the test command taken last and its end, the
// held test key and test modifier, and the input status of the last key call.

#include <cstdint>
#include <string>

#include "exchange/test_command.hpp"

namespace tirramund::native {

struct LaboratoryState {
    // The command of the last id taken (id 0 before the first) and when it ends.
    exchange::TestCommand command;
    std::int64_t command_end_ns = 0;

    char held_key = 0;  // 0 when no test key is held
    std::uintptr_t held_key_controller = 0;
    char held_modifier = 0;  // 0 when no test modifier is held
    std::uintptr_t held_modifier_controller = 0;
    std::int64_t modifier_release_ns = 0;

    bool key_handled = false;  // whether the game handled the last press
    // Empty after a key call that worked; else what failed ("FKey owner retain", "FKey metadata",
    // "InputKey access fault").
    std::string input_status;
};

}  // namespace tirramund::native
