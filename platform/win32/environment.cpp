#include "platform/environment.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace tirramund::platform {

std::optional<std::filesystem::path> environment_path(const char* name) {
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    // Room for the longest value plus its terminator; a longer value reports the size it needs.
    std::vector<wchar_t> buffer(kEnvironmentValueLimit + 1);
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length > kEnvironmentValueLimit) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

}  // namespace tirramund::platform
