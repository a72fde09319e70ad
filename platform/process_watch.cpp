#include "platform/process_watch.hpp"

#include <cstdio>

namespace tirramund::platform {

std::string format_exit_code(std::uint32_t code) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace tirramund::platform
