// remote-owners.tsv round trips; remote-nameplates.tsv keeps its bounds on any input.
#include "exchange/remote_nameplates.hpp"
#include "exchange/remote_owners.hpp"
#include "exchange/unicode.hpp"
#include "fuzz_check.hpp"

using namespace tirramund::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text(data, size);
    if (auto owners = parse_remote_owners(text)) {
        // Comparing with the optional itself also catches a written file that is refused on
        // rereading.
        FUZZ_CHECK(parse_remote_owners(format_remote_owners(*owners)) == owners);
    }
    const Nameplates plates = parse_remote_nameplates(text);
    FUZZ_CHECK(plates.size() <= kNameplatesMaxLines);
    for (const auto& [member, name] : plates) {
        FUZZ_CHECK(member != 0 && !name.empty() && name.size() <= kNameplateDisplayMaxUnits);
        // 0xD800 to 0xDBFF is the first half of a UTF-16 surrogate pair. A name ending there would
        // have been cut through the middle of a character.
        FUZZ_CHECK(name.back() < 0xD800 || name.back() > 0xDBFF);
    }
    // Text accepted as UTF-8 must also convert.
    if (is_valid_utf8(text)) FUZZ_CHECK(utf8_to_utf16(text).has_value());
    return 0;
}
