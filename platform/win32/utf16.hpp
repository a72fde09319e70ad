#pragma once
// UTF-8 to UTF-16 for the win32 implementations.

#include <windows.h>

#include <climits>
#include <string>
#include <string_view>

namespace tirramund::platform::win32 {

// UTF-16 form of utf8. Invalid UTF-8 yields an empty string.
inline std::wstring utf16_from_utf8(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int source_length = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), source_length, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), source_length, wide.data(), length) != length) {
        return {};
    }
    return wide;
}

}  // namespace tirramund::platform::win32
