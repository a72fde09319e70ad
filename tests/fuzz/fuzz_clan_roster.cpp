// Clan records: what reads is bounded, sorted by member and writes back to the same roster.
#include <string>
#include <string_view>

#include "exchange/clan_roster.hpp"
#include "fuzz_check.hpp"

using namespace tirramund::exchange;

namespace {

// Three complete lines, so an overlay that damages one can still leave the others readable.
constexpr std::string_view kSeed =
    "1\t140737488355328\t1\t2\t0\n2\t0\t0\t1\t3\t0\n17\t9\t0\t2\t255\t1\n";

void check(std::string_view text) {
    const std::vector<ClanRecord> roster = parse_clan_roster(text);
    FUZZ_CHECK(roster.size() <= kClanRosterLimit);
    std::string written;
    for (std::size_t i = 0; i < roster.size(); ++i) {
        FUZZ_CHECK(roster[i].member != 0);
        // Strictly ascending, so this rules out duplicate members as well as wrong order.
        if (i > 0) FUZZ_CHECK(roster[i - 1].member < roster[i].member);
        // Records are joined with nothing between them, so each formatted record has to bring its
        // own line end.
        written += format_clan_record(roster[i]);
    }
    FUZZ_CHECK(parse_clan_roster(written) == roster);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(fuzz_text(data, size));
    const auto seed = fuzz_bytes(reinterpret_cast<const std::uint8_t*>(kSeed.data()), kSeed.size());
    // Owns the bytes that the view on the next line points to.
    const std::vector<std::uint8_t> overlaid = fuzz_overlay(seed, data, size);
    check(fuzz_text(overlaid.data(), overlaid.size()));
    return 0;
}
