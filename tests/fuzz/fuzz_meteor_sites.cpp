// Meteor-site lists: what reads writes back to the same sites.
#include "exchange/meteor_sites.hpp"
#include "fuzz_check.hpp"

using namespace tirramund::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MeteorSites sites = parse_meteor_sites(fuzz_text(data, size));
    FUZZ_CHECK(sites.size() <= kMeteorSitesMaxCount);
    FUZZ_CHECK(parse_meteor_sites(format_meteor_sites(sites)) == sites);
    return 0;
}
