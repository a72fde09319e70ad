// Process watch and file identity on this platform, with real child processes that are watched
// while their parent (this test) has not reaped them yet.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/file_identity.hpp"
#include "platform/process_watch.hpp"
#include "tests/scratch_directory.hpp"

namespace tirramund::platform {
namespace {

namespace fs = std::filesystem;

// Children are forked without an exec, so this path is also the executable that a watch on a child
// has to find.
fs::path own_executable() { return fs::read_symlink("/proc/self/exe"); }

// A copy of this process that waits for a byte on a pipe and then exits with that byte as its
// code, or kills itself with the signal when the byte is above 200 (byte - 200).
class Child {
public:
    Child() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        // The child must leave through _exit or a signal. Returning from here would run the
        // remaining tests a second time, in the child.
        if (pid_ == 0) {
            ::close(fds[1]);
            unsigned char byte = 0;
            // If the parent closes the pipe without writing, the read returns 0 and the child
            // exits with 99. That works only because the child has closed its own copy of the
            // write end.
            if (::read(fds[0], &byte, 1) != 1) ::_exit(99);
            // Byte 5 exits with code 5; byte 211 raises signal 11. The default action is restored
            // first, so that an inherited handler cannot catch the signal.
            if (byte > 200) {
                const rlimit no_core{0, 0};  // a crash on purpose leaves no core file
                ::setrlimit(RLIMIT_CORE, &no_core);
                ::signal(byte - 200, SIG_DFL);
                ::raise(byte - 200);
            }
            ::_exit(byte);
        }
        ::close(fds[0]);
        pipe_ = fds[1];
    }
    // Does nothing for a child that never started, as pid_ is then -1 and kill(-1) would signal
    // every process it may reach. The reaped_ check matters too: a reaped pid can already belong
    // to another process.
    ~Child() {
        if (pipe_ >= 0) ::close(pipe_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }
    // Sends the byte without waiting. The child ends some time later and stays a zombie until
    // reap().
    void end(unsigned char byte) {
        ASSERT_EQ(::write(pipe_, &byte, 1), 1);
    }
    // Blocks until the child has ended and takes its status out of the kernel, so call it only
    // after end() or a kill.
    void reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
    bool reaped_ = false;
};

// The child ends asynchronously after end(), hence the polling. False means that ten seconds
// passed without an exit being seen.
bool eventually_exited(ProcessWatch& watch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (watch.has_exited()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(ProcessWatch, OpenChecksArgumentsProcessAndIdentity) {
    Child child;
    EXPECT_EQ(ProcessWatch::open(0, own_executable()).error_word, "watch_process_arguments");
    EXPECT_EQ(ProcessWatch::open(child.pid(), {}).error_word, "watch_process_arguments");
    // The first pid is above the Linux pid limit; the second is -16 as a signed number, which
    // kill() would read as a process group. Both must fail as processes that cannot be opened.
    EXPECT_EQ(ProcessWatch::open(0x7FFFFFF0u, own_executable()).error_word, "watch_process_open");
    EXPECT_EQ(ProcessWatch::open(0xFFFFFFF0u, own_executable()).error_word, "watch_process_open");
    EXPECT_EQ(ProcessWatch::open(child.pid(), "/bin/sh").error_word, "watch_process_identity");
    EXPECT_EQ(ProcessWatch::open(child.pid(), own_executable().string() + ".missing").error_word,
              "watch_process_identity");

    // The added "." makes the path text differ while it still names the same file, so a plain text
    // comparison would refuse it.
    const fs::path respelled = own_executable().parent_path() / "." / own_executable().filename();
    auto opened = ProcessWatch::open(child.pid(), respelled);
    ASSERT_TRUE(opened.watch) << opened.error_word;
    EXPECT_TRUE(opened.error_word.empty());
    EXPECT_FALSE(opened.watch->has_exited());
    EXPECT_EQ(opened.watch->exit_code_text(), "");
}

TEST(ProcessWatch, ExitCodeOfAnEndedProcessNotYetReaped) {
    struct Case {
        unsigned char byte;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "0x00000000"},
        {5, "0x00000005"},
        {200 + SIGSEGV, "0x0000008B"},  // a crash reads as 128 + signal, as a shell shows it
    };
    for (const Case& c : cases) {
        Child child;
        auto opened = ProcessWatch::open(child.pid(), own_executable());
        ASSERT_TRUE(opened.watch);
        ProcessWatch watch = std::move(*opened.watch);
        child.end(c.byte);
        ASSERT_TRUE(eventually_exited(watch));
        EXPECT_TRUE(watch.has_exited());  // stays true
        EXPECT_EQ(watch.exit_code_text(), c.text);
        // Reaping discards the kernel's status, so the text checked next can come only from what
        // the watch has stored.
        child.reap();
        EXPECT_EQ(watch.exit_code_text(), c.text);  // read once, kept
    }
}

TEST(ProcessWatch, ExitCodeIsEmptyOnceTheParentReapedIt) {
    Child child;
    auto opened = ProcessWatch::open(child.pid(), own_executable());
    ASSERT_TRUE(opened.watch);
    child.end(7);
    // Reaped before the watch looks for the first time: the exit is still noticed, but the code
    // can no longer be read. In the test above the watch read it while the child was a zombie.
    child.reap();
    ASSERT_TRUE(eventually_exited(*opened.watch));
    EXPECT_EQ(opened.watch->exit_code_text(), "");
}

TEST(ProcessWatch, FormatsEightUpperCaseHexDigits) {
    EXPECT_EQ(format_exit_code(0), "0x00000000");
    EXPECT_EQ(format_exit_code(0xC0000005u), "0xC0000005");
    EXPECT_EQ(format_exit_code(0xabcu), "0x00000ABC");
}

TEST(FileIdentity, SameFileThroughAnySpellingDifferentFilesDiffer) {
    const ScratchDirectory scratch("identity");
    const fs::path& directory = scratch.path();
    std::ofstream(directory / "a") << "a";
    std::ofstream(directory / "b") << "b";
    fs::create_symlink(directory / "a", directory / "link-to-a");

    const auto a = file_identity(directory / "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(file_identity(directory / "." / "a"), a);
    EXPECT_EQ(file_identity(directory / "link-to-a"), a);
    // Both files hold a single byte, so size cannot be what tells them apart.
    EXPECT_NE(file_identity(directory / "b"), a);
    EXPECT_EQ(file_identity(directory / "missing"), std::nullopt);
}

}  // namespace
}  // namespace tirramund::platform
