// assigned-member.txt: any content reads as one member, which writes back to the same member.
#include "exchange/assigned_member.hpp"
#include "fuzz_check.hpp"

using namespace tirramund::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t member = parse_assigned_member(fuzz_text(data, size));
    const std::string written = format_assigned_member(member);
    FUZZ_CHECK(written.empty() == (member == 0));
    FUZZ_CHECK(parse_assigned_member(written) == member);
    return 0;
}
