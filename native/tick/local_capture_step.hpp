#pragma once
// The full cycle's capture bookkeeping: records the local body's mesh, its animation instance and the
// local member, which the capture detours compare with. A new animation instance invalidates the
// latest animation sample until the next capture.

#include <cstdint>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

void local_capture_bookkeeping(AdapterSession& session, std::uint32_t member, std::uintptr_t body);

// The six values of the local_visual status line, "" without a sample.
std::string local_visual_text(const LocalCapture& local);

}  // namespace tirramund::native
