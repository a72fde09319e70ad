#pragma once
// Keeps what the process writes to standard error (the module's debugger output on POSIX) so a
// scenario can count its lines. The text is passed on to the real standard error at the end, or
// when the process dies of a crash signal.

#include <string>

namespace tirramund::sim {

class StderrCapture {
public:
    StderrCapture();  // redirects file descriptor 2; on failure nothing is captured
    ~StderrCapture();  // restores it and writes the captured text there
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written to standard error since construction.
    std::string text() const;

private:
    int capture_fd_ = -1;
    int saved_fd_ = -1;
};

}  // namespace tirramund::sim
