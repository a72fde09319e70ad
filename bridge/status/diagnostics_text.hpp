#pragma once
// Client diagnostics on the wire: the text filter both sides apply and the command texts.

#include <cstddef>
#include <string_view>

namespace tirramund::bridge {

inline constexpr std::size_t kDiagnosticTextMaxBytes = 240;
inline constexpr std::string_view kDiagnosticCommandPrefix = "diagnostic\t";
inline constexpr std::string_view kDiagnosticLogged = "diagnostic_ok";
inline constexpr std::string_view kDiagnosticNotLogged = "diagnostic_retry";

// 1 to 240 bytes, each an ASCII letter, digit, space or one of "-.:;_". Keeps log lines one
// line each and free of anything a reader of client-errors.log could misparse.
bool is_diagnostic_text(std::string_view text);

}  // namespace tirramund::bridge
