/*
 * Formats catalogue items as tab-separated lines, then sorts and joins only as many of them as the
 * catalogue may hold.
 */
#include "native/presentation/presentation_catalog.hpp"

#include <algorithm>
#include <utility>

#include "exchange/text_fields.hpp"

namespace tirramund::native {
namespace {

constexpr int kDefaultSignificantDigits = 6;

std::string real(float value) { return exchange::format_real(value, kDefaultSignificantDigits); }

}  // namespace

std::string catalog_line(const CatalogItem& item) {
    return real(item.distance) + "\t" + item.definition + "\t" + item.key + "\t" + exchange::format_u64(item.actor) +
           "\t" + real(item.location[0]) + "\t" + real(item.location[1]) + "\t" + real(item.location[2]) + "\t" +
           item.path;
}

std::string catalog_text(const std::vector<CatalogItem>& items) {
    std::vector<std::pair<float, std::string>> lines;
    lines.reserve(items.size());
    for (const CatalogItem& item : items) lines.emplace_back(item.distance, catalog_line(item));
    const std::size_t kept = std::min(lines.size(), kCatalogMaxLines);
    // With 200 items just the first 60 places are put in order; the rest are left unsorted and
    // never read. Comparing pairs settles equal distances by text, so the input order does not
    // show in the output.
    std::partial_sort(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
    std::string text;
    for (std::size_t i = 0; i < kept; ++i) {
        text += lines[i].second;
        text += '\n';
    }
    return text;
}

}  // namespace tirramund::native
