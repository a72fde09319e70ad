#pragma once
// The operating system asking the program to end: SIGTERM and SIGINT on POSIX; on Windows the
// console's Ctrl-C, Ctrl-Break and close events. Once installed they only raise a flag that the
// program polls, so it stops in its own order (removing what it set up) instead of being cut off.

namespace tirramund::platform {

// Installs the handlers; later calls do nothing.
void install_stop_signals();
// True once one of those signals arrived since install_stop_signals.
bool stop_signalled();
// The orderly stop is done. Windows ends a process whose console closes as soon as the close
// handler returns, so that handler waits (a few seconds at most) for this call; POSIX: nothing.
void stop_finished();

}  // namespace tirramund::platform
