#pragma once
// Stop and restore: ends the session on the game thread, handing every puppet back to the game's
// control, and publishes what that achieved as the status text.

namespace tirramund::native {

// Runs inside the tick (stop request, or after a standard exception). Clears the running and stop
// request flags; may throw if handing back fails in a way the restore cannot count.
void stop_and_restore();

}  // namespace tirramund::native
