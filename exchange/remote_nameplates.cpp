/*
 * The writer drops entries that would break the line format, and the reader checks every line
 * again, widens the name to UTF-16 and shortens it for display.
 */
#include "exchange/remote_nameplates.hpp"

#include "exchange/text_fields.hpp"
#include "exchange/unicode.hpp"

namespace tirramund::exchange {
namespace {

bool name_is_valid(std::string_view name) {
    return !name.empty() && name.size() <= kNameplateNameMaxBytes && is_valid_utf8(name);
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::string format_remote_nameplates(std::span<const Nameplate> entries) {
    std::string text;
    for (const Nameplate& entry : entries) {
        // A line feed would split the entry in two; a tab in the name is harmless, because the
        // reader splits at the first one.
        if (entry.member == 0 || !name_is_valid(entry.name) || entry.name.find('\n') != std::string::npos) continue;
        text += format_u64(entry.member);
        text += '\t';
        text += entry.name;
        text += '\n';
    }
    return text;
}

std::u16string nameplate_display_name(std::u16string name) {
    if (name.size() <= kNameplateDisplayMaxUnits) return name;
    name.resize(kNameplateDisplayMaxUnits - 1);
    // Cutting may separate a surrogate pair. With a high surrogate as unit 31, 30 units remain and
    // the result has 31 with the ellipsis.
    if (is_high_surrogate(name.back())) name.pop_back();
    name.push_back(kEllipsis);
    return name;
}

Nameplates parse_remote_nameplates(std::string_view content) {
    Nameplates plates;
    if (content.empty() || content.size() > kNameplatesReadCap) return plates;
    const auto lines = split_lines(content);
    // The limit counts lines looked at, so a skipped line uses up one of the three.
    for (std::size_t i = 0; i < lines.size() && i < kNameplatesMaxLines; ++i) {
        const std::string_view line = lines[i];
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        auto member = parse_u32(line.substr(0, tab));
        const std::string_view name = line.substr(tab + 1);
        if (!member || *member == 0 || !name_is_valid(name)) continue;
        auto wide = utf8_to_utf16(name);
        if (!wide) continue;
        // A repeated member keeps its last valid name.
        plates[*member] = nameplate_display_name(std::move(*wide));
    }
    return plates;
}

}  // namespace tirramund::exchange
