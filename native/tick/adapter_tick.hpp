#pragma once
// The adapter tick: the session adapter's work on the game thread, run by the UWorld::Tick detour
// after the game ticked a world. In its order: world and clan tracking, stop request, spectator
// mirror, lease upkeep and laboratory input every frame; then at most every 50 ms the full cycle
// (member selection, then the active cycle: local pose, clan records, remote players, status text).

#include <cstdint>
#include <string_view>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

// The status text after an exception that is not a standard one.
inline constexpr std::string_view kNativeTickException = "ERROR: native tick exception";

// One tick of the session with the world the game just ticked. Does nothing unless the running flag
// is set. Throws what its steps raise; the tick detour turns that into the end of the run.
void adapter_tick(AdapterSession& session, std::uintptr_t world);

}  // namespace tirramund::native
