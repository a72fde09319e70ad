#include "platform/stop_signals.hpp"

#include <atomic>

#include "platform/win32/windows_api.hpp"

namespace tirramund::platform {
namespace {

// Windows ends the process about 5 s after a close event whatever the handler does; returning
// earlier ends it at once. The handler waits a little less than that for the orderly stop.
constexpr DWORD kCloseWaitMs = 4500;

std::atomic<bool> signalled{false};
std::atomic<bool> installed{false};
HANDLE finished_event = nullptr;  // set once by install_stop_signals, then only read

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            signalled.store(true);
            return TRUE;
        case CTRL_CLOSE_EVENT:
            signalled.store(true);
            if (finished_event != nullptr) WaitForSingleObject(finished_event, kCloseWaitMs);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void install_stop_signals() {
    if (installed.exchange(true)) return;
    finished_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool stop_signalled() { return signalled.load(); }

void stop_finished() {
    if (finished_event != nullptr) SetEvent(finished_event);
}

}  // namespace tirramund::platform
