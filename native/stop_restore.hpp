#pragma once
// Stop and restore: ends the session on the game thread, handing every puppet back to the game's
// control, and publishes what that achieved as the status text.

#include <string>

namespace tirramund::native {

// Runs inside the tick (stop request, or after a standard exception). Publishes the stopped text with
// the restore counts, or final_status when given (the exception's message), and only then clears the
// running and stop request flags, so a start that follows at once is never overwritten by this run's
// last text. May throw if handing back fails in a way the restore cannot count.
void stop_and_restore(const std::string* final_status = nullptr);

}  // namespace tirramund::native
