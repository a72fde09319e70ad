#pragma once
// Runs a scenario script in a fresh Lua state that has the standard libraries and the `sim` table.

#include <string>
#include <vector>

#include "sim/lua/scenario.hpp"

namespace tirramund::sim {

// Runs the script on the calling thread, with its arguments in the global `arg` (arg[0] the script).
// Returns the error text of a failed run (with a traceback), empty on success. The Lua state is
// left open: modules the script loaded stay loaded until the process ends, as in a game.
std::string run_scenario_script(Scenario& scenario, const std::string& script_path,
                                const std::vector<std::string>& arguments);

}  // namespace tirramund::sim
