#pragma once
// Steps of the session adapter that are not built yet, each called from its place in the tick
// (adapter_tick.cpp) or in stop and restore (stop_restore.cpp), so the order stays visible. Building
// one: give it a header and source of its own in its concern, taking the session, and delete it here.

#include <cstdint>

#include "native/adapter_session.hpp"

namespace tirramund::native {

inline void release_laboratory_keys(AdapterSession&) {}
inline void laboratory_modifier_step(AdapterSession&) {}
inline void laboratory_input_step(AdapterSession&) {}

}  // namespace tirramund::native
