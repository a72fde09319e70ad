#pragma once
// UTF-8 checks and UTF-8 to UTF-16 conversion for names inside exchange files.

#include <optional>
#include <string>
#include <string_view>

namespace tirramund::exchange {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// UTF-16 of well-formed UTF-8; nothing for anything else.
std::optional<std::u16string> utf8_to_utf16(std::string_view text);

}  // namespace tirramund::exchange
