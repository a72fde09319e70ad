// Linux: a pidfd pins the watched process (its id cannot be reused under us) and tells without
// waiting when it has ended. The exit status of a process that is not our child is readable only
// while it is a zombie its parent has not reaped yet: the last field of /proc/<pid>/stat holds
// its wait status then. The start time recorded at open makes sure that field is still ours.

#include "platform/process_watch.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/file_identity.hpp"

namespace tirramund::platform {
namespace {

struct ProcStat {
    char state = '?';
    std::string start_time;  // field 22
    std::string exit_code;   // field 52: the wait status of a zombie
};

std::filesystem::path proc_path(std::uint32_t pid, const char* leaf) {
    return std::filesystem::path("/proc") / std::to_string(pid) / leaf;
}

std::optional<ProcStat> read_proc_stat(std::uint32_t pid) {
    std::ifstream file(proc_path(pid, "stat"));
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    // The command name (field 2) may hold spaces and parentheses; the fields after it do not.
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(name_end + 1));
    std::vector<std::string> fields;  // fields 3 onwards
    for (std::string field; rest >> field;) fields.push_back(field);
    if (fields.empty() || fields.front().size() != 1) return std::nullopt;
    ProcStat stat;
    stat.state = fields.front()[0];
    if (fields.size() > 19) stat.start_time = fields[19];
    if (fields.size() > 49) stat.exit_code = fields.back();
    return stat;
}

int open_pidfd(std::uint32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

void ProcessWatch::release_handle(std::intptr_t handle) {
    if (handle >= 0) ::close(static_cast<int>(handle));
}

ProcessWatchOpen ProcessWatch::open(std::uint32_t pid, const std::filesystem::path& executable) {
    if (pid == 0 || executable.empty()) return {std::nullopt, "watch_process_arguments"};
    if (pid > static_cast<std::uint32_t>(INT_MAX)) return {std::nullopt, "watch_process_open"};

    ProcessWatch watch;
    watch.pid_ = pid;
    const int pidfd = open_pidfd(pid);
    if (pidfd < 0) {
        // Without pidfds (old kernels) the process must at least exist now.
        if (errno != ENOSYS || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
            return {std::nullopt, "watch_process_open"};
    }
    watch.handle_ = pidfd;
    const auto stat = read_proc_stat(pid);
    if (!stat) return {std::nullopt, "watch_process_open"};
    watch.start_time_ = stat->start_time;

    std::vector<char> image(kProcessImagePathLimit);
    const ssize_t length = ::readlink(proc_path(pid, "exe").c_str(), image.data(), image.size() - 1);
    if (length <= 0) return {std::nullopt, "watch_process_path"};
    const std::filesystem::path image_path(std::string(image.data(), static_cast<std::size_t>(length)));

    const auto running = file_identity(image_path);
    const auto expected = file_identity(executable);
    if (!running || !expected || *running != *expected) return {std::nullopt, "watch_process_identity"};
    return {std::move(watch), {}};
}

bool ProcessWatch::has_exited() {
    if (exited_) return true;
    if (handle_ >= 0) {
        pollfd ready{static_cast<int>(handle_), POLLIN, 0};
        exited_ = ::poll(&ready, 1, 0) > 0;
    } else {
        const auto stat = read_proc_stat(pid_);
        exited_ = !stat || stat->start_time != start_time_ || stat->state == 'Z' || stat->state == 'X';
    }
    return exited_;
}

std::string ProcessWatch::exit_code_text() {
    if (!exited_) return {};
    if (exit_code_) return *exit_code_;
    std::string text;
    const auto stat = read_proc_stat(pid_);
    if (stat && stat->state == 'Z' && stat->start_time == start_time_ && !stat->exit_code.empty()) {
        try {
            const int status = std::stoi(stat->exit_code);
            if (WIFEXITED(status)) {
                text = format_exit_code(static_cast<std::uint32_t>(WEXITSTATUS(status)));
            } else if (WIFSIGNALED(status)) {
                text = format_exit_code(static_cast<std::uint32_t>(128 + WTERMSIG(status)));
            }
        } catch (const std::exception&) {
            text.clear();
        }
    }
    exit_code_ = text;
    return text;
}

}  // namespace tirramund::platform
