/*
 * Points file descriptor 2 at an in-memory file for the object's lifetime, then restores it and
 * replays the text. The descriptors are also kept in process-wide variables, because a signal
 * handler has no object to reach. Reads use pread, which leaves alone the file offset shared with
 * descriptor 2, so reading midway does not move where later writes land.
 */
#include "sim/lua/stderr_capture.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace tirramund::sim {
namespace {

// For the crash path: the process is ending, so what was captured goes to the real standard error
// before the signal's default action. Only async-signal-safe calls here.
volatile sig_atomic_t g_capture_fd = -1;
volatile sig_atomic_t g_saved_fd = -1;
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void dump_on_crash(int signal_number) {
    const int capture = g_capture_fd;
    const int saved = g_saved_fd;
    if (capture >= 0 && saved >= 0) {
        char chunk[4096];
        off_t offset = 0;
        for (;;) {
            const ssize_t got = pread(capture, chunk, sizeof chunk, offset);
            if (got <= 0) break;
            if (write(saved, chunk, static_cast<std::size_t>(got)) != got) break;
            offset += got;
        }
    }
    // With the default action back in place, raising the signal again ends the process with that
    // signal instead of re-entering this handler.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Continues after short writes: if 4 of 10 bytes are accepted, the next call starts at byte 4. An
// error drops the rest.
void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

StderrCapture::StderrCapture() {
    // An in-memory file: writes never block, and the text is read back from offset 0 at any time.
    capture_fd_ = memfd_create("tirramund-sim-stderr", MFD_CLOEXEC);
    if (capture_fd_ < 0) return;
    // Text buffered before the redirect must still reach the real standard error.
    std::fflush(stderr);
    saved_fd_ = dup(STDERR_FILENO);
    if (saved_fd_ < 0 || dup2(capture_fd_, STDERR_FILENO) < 0) {
        if (saved_fd_ >= 0) close(saved_fd_);
        close(capture_fd_);
        capture_fd_ = saved_fd_ = -1;
        return;
    }
    // Set before the handlers are installed, so a handler never runs without its descriptors.
    g_capture_fd = capture_fd_;
    g_saved_fd = saved_fd_;
    for (const int signal_number : kCrashSignals) std::signal(signal_number, &dump_on_crash);
}

StderrCapture::~StderrCapture() {
    if (capture_fd_ < 0) return;
    for (const int signal_number : kCrashSignals) std::signal(signal_number, SIG_DFL);
    g_capture_fd = -1;
    g_saved_fd = -1;
    std::fflush(stderr);
    // Must be read before capture_fd_ is closed, and written only after dup2 has restored
    // descriptor 2.
    const std::string captured = text();
    dup2(saved_fd_, STDERR_FILENO);
    close(saved_fd_);
    close(capture_fd_);
    write_all(STDERR_FILENO, captured);
}

std::string StderrCapture::text() const {
    if (capture_fd_ < 0) return {};
    std::fflush(stderr);
    std::string text;
    std::vector<char> chunk(65536);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(capture_fd_, chunk.data(), chunk.size(), offset);
        if (got <= 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(got));
        offset += got;
    }
    return text;
}

}  // namespace tirramund::sim
