// The win32 thread id: the system's id of the calling thread, another on another thread.
#include <windows.h>

#include <cstdint>
#include <thread>

#include "platform/thread_id.hpp"
#include "tests/windows/check.hpp"

int main() {
    using tirramund::platform::current_thread_id;
    tirramund::windows_tests::Checks checks;
    const std::uint32_t main_id = current_thread_id();
    TIRRAMUND_CHECK(checks, main_id == GetCurrentThreadId());
    std::uint32_t other_id = 0;
    DWORD other_system_id = 0;
    std::thread other([&] {
        other_id = current_thread_id();
        other_system_id = GetCurrentThreadId();
    });
    other.join();
    TIRRAMUND_CHECK(checks, other_id == other_system_id);
    TIRRAMUND_CHECK(checks, other_id != main_id);
    TIRRAMUND_CHECK(checks, current_thread_id() == main_id);
    return checks.finish();
}
