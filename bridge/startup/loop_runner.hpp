#pragma once
// From start-up to exit: builds the seat lobby, the presentation relay and the loop around what
// start-up opened, runs the loop to its stop path and returns the process's exit code.

#include "bridge/startup/startup.hpp"

namespace tirramund::bridge {

// Exceptions from inside the loop propagate (the caller reports them and exits with code 2).
int run_bridge_loop(StartupState& state);

}  // namespace tirramund::bridge
