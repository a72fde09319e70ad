#pragma once
// UTF-8 to UTF-16 and back for the win32 implementations.

#include <windows.h>

#include <climits>
#include <optional>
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

// UTF-8 form of wide. Invalid UTF-16 (a lone surrogate) is refused rather than replaced.
inline std::optional<std::string> utf8_from_utf16(std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), text.data(),
                            length, nullptr, nullptr) != length)
        return std::nullopt;
    return text;
}

}  // namespace tirramund::platform::win32
