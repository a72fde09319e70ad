/*
 * Converts the meteor-site list between text and an ordered map. Both directions use the same id
 * and state checks, so a bad entry is dropped by itself and the rest of the list survives.
 */
#include "exchange/meteor_sites.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {

bool meteor_site_id_is_valid(std::string_view id) {
    if (id.empty() || id.size() > kMeteorSiteIdMaxLength) return false;
    // Upper-case digits fail: "00ff" is valid and "00FF" is not, so one id cannot appear in two
    // spellings.
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool meteor_state_is_valid(std::uint32_t state) { return state == 1 || state == 2; }

std::optional<std::pair<std::string, std::uint8_t>> parse_meteor_site_line(std::string_view line) {
    const auto tokens = split_whitespace(line);
    if (tokens.size() != 2 || !meteor_site_id_is_valid(tokens[0])) return std::nullopt;
    auto state = parse_u32(tokens[1]);
    if (!state || !meteor_state_is_valid(*state)) return std::nullopt;
    // The narrowing cast loses nothing, since the state is 1 or 2 by now.
    return std::pair{std::string(tokens[0]), static_cast<std::uint8_t>(*state)};
}

MeteorSites parse_meteor_sites(std::string_view content) {
    MeteorSites sites;
    if (content.size() > kMeteorSitesReadCap) return sites;
    for (std::string_view line : split_lines(content)) {
        // Tested before the line is parsed, so at 64 sites even a line that would only update a
        // held id is not read.
        if (sites.size() >= kMeteorSitesMaxCount) break;
        if (line.size() > kMeteorSiteLineMaxBytes) continue;
        auto site = parse_meteor_site_line(line);
        if (site) sites[site->first] = site->second;
    }
    return sites;
}

std::string format_meteor_sites(const MeteorSites& sites) {
    std::string text;
    for (const auto& [id, state] : sites) {
        if (!meteor_site_id_is_valid(id) || !meteor_state_is_valid(state)) continue;
        text += id;
        text += '\t';
        text += format_u64(state);
        text += '\n';
    }
    return text;
}

}  // namespace tirramund::exchange
