// bots.tsv, bot-resources.tsv, test-command.tsv, presentation-ack.txt and the
// native-status helpers: round trips where a writer exists, bounds everywhere.
#include "exchange/bot_resources.hpp"
#include "exchange/bots.hpp"
#include "exchange/native_status.hpp"
#include "exchange/presentation_ack.hpp"
#include "exchange/test_command.hpp"
#include "fuzz_check.hpp"

using namespace tirramund::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text(data, size);
    // The list comes back for any text, so its bound and round trip are checked on every input.
    const auto bots = parse_bot_members(text);
    FUZZ_CHECK(bots.size() <= kBotsMaxMembers);
    FUZZ_CHECK(parse_bot_members(format_bot_members(bots)) == bots);
    (void)parse_bot_exclusions(text);

    const auto resources = parse_bot_resources(text);
    FUZZ_CHECK(resources.size() <= kBotResourcesMaxEntries);
    FUZZ_CHECK(parse_bot_resources(format_bot_resources(resources)) == resources);

    // Most text is no command, so the round trip runs only when one was read; a rewritten command
    // that fails to parse breaks the comparison.
    if (auto command = parse_test_command(text)) {
        FUZZ_CHECK(parse_test_command(format_test_command(*command)) == command);
    }
    // The parsed number must survive being written and read, whatever value the parser gave for
    // unreadable text.
    const std::uint64_t ack = parse_presentation_ack(text);
    FUZZ_CHECK(parse_presentation_ack(format_presentation_ack(ack)) == ack);

    (void)native_status_is_active(text);
    const std::string_view error = native_status_error_line(text);
    // An empty view is the only result allowed to lack the prefix.
    FUZZ_CHECK(error.empty() || error.starts_with(kNativeErrorPrefix));
    if (auto report = presentation_fault_report(text)) {
        // The report text must have no '=' left in it.
        FUZZ_CHECK(report->report.find('=') == std::string::npos);
    }
    // When a lost seat is read at all, its missing field may not exceed 1.
    if (auto lost = parse_seat_lost(text)) FUZZ_CHECK(lost->missing <= 1);
    return 0;
}
