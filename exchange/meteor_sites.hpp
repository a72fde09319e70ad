#pragma once
// Meteor-site list (`local-meteor-sites.tsv`, `remote-meteor-sites.tsv`, and the site lines
// of a snapshot): one "<site id><TAB><state>" line per site, ascending by site id.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tirramund::exchange {

inline constexpr std::size_t kMeteorSitesReadCap = 4096;     // a larger content reads as no sites
inline constexpr std::size_t kMeteorSiteLineMaxBytes = 100;  // longer lines are skipped
inline constexpr std::size_t kMeteorSitesMaxCount = 64;      // reading stops once this many are held
inline constexpr std::size_t kMeteorSiteIdMaxLength = 16;

// Site id (1 to 16 lower-case hexadecimal digits) to state (1 or 2, opaque). std::string
// orders by bytes, which is the order sites are written in.
using MeteorSites = std::map<std::string, std::uint8_t>;

bool meteor_site_id_is_valid(std::string_view id);
bool meteor_state_is_valid(std::uint32_t state);

// One line (without its line end): exactly two tokens, a valid id and a valid state.
std::optional<std::pair<std::string, std::uint8_t>> parse_meteor_site_line(std::string_view line);

// The whole list: content above 4096 bytes reads as no sites; long, bad or three-token
// lines are skipped; a repeated id keeps its last state; stops at 64 sites.
MeteorSites parse_meteor_sites(std::string_view content);

// One line per site in id order; invalid entries are left out.
std::string format_meteor_sites(const MeteorSites& sites);

}  // namespace tirramund::exchange
