#pragma once
// Watching a process that is not necessarily our child: open it by id, make sure it runs the
// expected executable, and ask without waiting whether it has ended and with which code.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tirramund::platform {

// Longest image path asked of the system, in its path characters.
inline constexpr std::size_t kProcessImagePathLimit = 32768;

struct ProcessWatchOpen;

class ProcessWatch {
public:
    ~ProcessWatch();
    ProcessWatch(ProcessWatch&& other) noexcept;
    ProcessWatch& operator=(ProcessWatch&& other) noexcept;
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // Opens process pid (with only the rights to wait on it and query it) and checks that its
    // image is the same file as executable. Failure words: "watch_process_arguments" (pid 0 or
    // empty path), "watch_process_open", "watch_process_path", "watch_process_identity".
    static ProcessWatchOpen open(std::uint32_t pid, const std::filesystem::path& executable);

    // True once the process has ended (a zero-time wait succeeds).
    bool has_exited();

    // Empty until the process has ended; then "0x" and its exit code as eight upper-case hex
    // digits, or empty when the code cannot be read. POSIX: a normal exit gives the exit status,
    // death by a signal 128 + the signal number (as a shell reports it); the code is only readable
    // while the ended process is not yet reaped by its parent.
    std::string exit_code_text();

    std::uint32_t pid() const { return pid_; }

private:
    ProcessWatch() = default;

    // Closes what handle_ holds (a pidfd or a HANDLE): the OS part of the moves and the destructor.
    static void release_handle(std::intptr_t handle);

    std::uint32_t pid_ = 0;
    std::intptr_t handle_ = -1;  // pidfd on POSIX (-1: none), HANDLE on Windows
    bool exited_ = false;
    std::optional<std::string> exit_code_;  // read once, after the end
    std::string start_time_;  // POSIX: the process's start time, to tell it from a reused id
};

struct ProcessWatchOpen {
    std::optional<ProcessWatch> watch;
    std::string_view error_word;  // empty on success
};

// Formats an exit code as "0x" and eight upper-case hex digits.
std::string format_exit_code(std::uint32_t code);

}  // namespace tirramund::platform
