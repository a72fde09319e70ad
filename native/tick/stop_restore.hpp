#pragma once
// How a run ends on the game thread: stop and restore hands every puppet and the previous body back
// to the game's control; a changed world or clan ends it without restoring anything.

#include <cstdint>
#include <string>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

// What handing the game's control back at a stop achieved.
struct RestoreReport {
    std::uint64_t restored = 0;  // remote entries whose leases were restored in full
    std::uint64_t leases = 0;    // remote entries before the stop
    bool keys_released = true;   // every needed laboratory key release succeeded
};

// Runs inside the tick (stop request, or after a standard exception); with a null session nothing is
// restored. Publishes the stopped text with the
// restore counts, or final_status when given (the exception's message), and only then clears the
// running and stop request flags, so a start that follows at once is never overwritten by this run's
// last text. May throw if handing back fails in a way the restore cannot count.
void stop_and_restore(AdapterSession* session, const std::string* final_status = nullptr);

// Ends the run without restoring anything (the world or clan changed): forgets the previous body,
// drops the remote entries, publishes reason_text and clears the running flag.
void end_without_restore(AdapterSession& session, const char* reason_text);

}  // namespace tirramund::native
