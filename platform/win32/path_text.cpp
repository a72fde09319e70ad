#include "platform/path_text.hpp"

#include "platform/win32/utf16.hpp"

namespace tirramund::platform {
namespace {

bool is_separator(wchar_t character) { return character == L'\\' || character == L'/'; }

bool is_ascii_letter(wchar_t character) {
    return (character >= L'A' && character <= L'Z') || (character >= L'a' && character <= L'z');
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(win32::utf16_from_utf8(utf8));
}

bool is_absolute_path(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == L':') {
        return text.size() >= 3 && is_separator(text[2]);
    }
    // Without a drive letter only a UNC or device prefix gives a root name: two separators and then a
    // name (\\server, \\?); a third separator only repeats the root directory.
    return text.size() >= 3 && is_separator(text[0]) && is_separator(text[1]) && !is_separator(text[2]);
}

}  // namespace tirramund::platform
