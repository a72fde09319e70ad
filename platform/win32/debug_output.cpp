#include "platform/debug_output.hpp"

#include <windows.h>

#include <string>

namespace tirramund::platform {

void debug_output(std::string_view text) {
    const std::string terminated(text);
    OutputDebugStringA(terminated.c_str());
}

}  // namespace tirramund::platform
