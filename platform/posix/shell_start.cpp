#include "platform/shell_start.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tirramund::platform {
namespace {

void close_quietly(int descriptor) {
    if (descriptor >= 0) ::close(descriptor);
}

void reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool shell_open_and_wait(const std::filesystem::path& program, const std::vector<NativeText>& arguments,
                         const std::filesystem::path& working_directory) {
    // Everything the child needs is prepared before fork: after it, only chdir, exec, write and
    // _exit run there.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const NativeText& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child reports a failed chdir or exec through this pipe; a successful exec closes it.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) return false;

    const pid_t child = ::fork();
    if (child < 0) {
        close_quietly(report[0]);
        close_quietly(report[1]);
        return false;
    }
    if (child == 0) {
        close_quietly(report[0]);
        if (::chdir(working_directory.c_str()) == 0) ::execv(program.c_str(), argv.data());
        const int failure = errno;
        [[maybe_unused]] const ssize_t ignored = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    close_quietly(report[1]);

    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close_quietly(report[0]);

    reap(child);
    return got == 0;
}

}  // namespace tirramund::platform
