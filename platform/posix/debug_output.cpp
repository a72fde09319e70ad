#include "platform/debug_output.hpp"

#include <unistd.h>

#include <cerrno>

namespace tirramund::platform {

void debug_output(std::string_view text) {
    // One write call where possible, so lines of different threads do not interleave.
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace tirramund::platform
