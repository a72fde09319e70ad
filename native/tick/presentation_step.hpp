#pragma once
// The presentation step of the full cycle: resolves the audio components the audio detour tells
// apart, runs the equipment work, then applies the received presentation events once each.

#include <cstdint>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

// Received events are taken from the shared state's list, which the file worker replaces every cycle
// with what remote-presentation.bin holds; the applied-sequence table keeps each from being applied
// twice.
void presentation_step(AdapterSession& session, std::uintptr_t local_character);

}  // namespace tirramund::native
