#pragma once
// The adapter tick in its order: the per-frame steps (world and clan tracking, stop request,
// spectator mirror, lease upkeep, laboratory input), then at most every 50 ms the full cycle (member
// selection, local pose, clan roster, remote players, status text). Steps of work not built yet are
// named empty functions in their place.

#include <cstdint>

#include "native/adapter_tick.hpp"

namespace tirramund::native {

// The tick body (adapter_tick calls it with the ticked world). Throws what its steps raise.
void run_adapter_tick(std::uintptr_t world);

// Clears every per-session table of the adapter (native start). start_member is the start's member ID.
void reset_adapter_cycle(std::uint32_t start_member);

// Stop and restore's share: hands back the previous body and every puppet; removes the entries.
RestoreReport restore_adapter_cycle();

// Ends the run without restoring anything (the world or clan changed), publishing reason_text.
void end_without_restore(const char* reason_text);

}  // namespace tirramund::native
