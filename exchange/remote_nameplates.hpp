#pragma once
// `remote-nameplates.tsv`: one "<member><TAB><name>" line per other seated player; the
// module shows the name above that member.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace tirramund::exchange {

inline constexpr std::size_t kNameplatesReadCap = 1200;      // empty or larger reads as no names
inline constexpr std::size_t kNameplatesMaxLines = 3;        // the module reads at most 3 lines
inline constexpr std::size_t kNameplateNameMaxBytes = 256;
inline constexpr std::size_t kNameplateDisplayMaxUnits = 32; // longer names are cut to 31 + U+2026
inline constexpr char16_t kEllipsis = u'\u2026';

struct Nameplate {
    std::uint32_t member = 0;
    std::string name;  // UTF-8 as the seat lobby holds it

    bool operator==(const Nameplate&) const = default;
};

// Member id to display name (UTF-16, at most 32 units).
using Nameplates = std::map<std::uint32_t, std::u16string>;

// One line per entry. Entries the reader would refuse (member 0, a name that is empty,
// above 256 bytes, not UTF-8 or holding a line feed) are left out.
std::string format_remote_nameplates(std::span<const Nameplate> entries);

// UTF-16 display form of a valid name: above 32 units it is cut to 31 (a trailing high
// surrogate dropped) and the ellipsis appended.
std::u16string nameplate_display_name(std::u16string name);

// The module's reader: at most 3 lines; each needs a nonzero member and a name of 1 to
// 256 bytes of UTF-8 (the rest of the line after the first tab); bad lines are skipped.
Nameplates parse_remote_nameplates(std::string_view content);

}  // namespace tirramund::exchange
