#pragma once
// Which of the stub's own arguments reach the launcher script.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::launcher {

inline constexpr std::string_view kPlayArgument = "--play";
inline constexpr std::string_view kAfterUpdateArgument = "--after-update";
// The value after --after-update is passed on only as 1 to this many ASCII digits.
inline constexpr std::size_t kAfterUpdateMaxDigits = 10;

// Filters the stub's arguments (its program name excluded), in order: each "--play" is passed on;
// "--after-update" consumes the next argument and passes both on when that value is 1 to 10 ASCII
// digits. Matching is exact and case-sensitive; everything else is dropped.
std::vector<std::string> forwarded_arguments(const std::vector<std::string>& stub_arguments);

}  // namespace tirramund::launcher
