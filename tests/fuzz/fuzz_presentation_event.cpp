// TRG3: a decoded record re-encodes to exactly the input bytes.
#include "exchange/presentation_event.hpp"
#include "fuzz_check.hpp"

#include <algorithm>

using namespace tirramund::exchange;

#include "presentation_seeds.hpp"

namespace {

void check(std::span<const std::uint8_t> input) {
    auto event = decode_presentation_event(input);
    if (!event) return;
    const Bytes encoded = encode_presentation_event(*event);
    // Sizes are compared first, so std::equal cannot run past the end of the input.
    FUZZ_CHECK(encoded.size() == input.size() && std::equal(encoded.begin(), encoded.end(), input.begin()));
    FUZZ_CHECK(decode_presentation_event(encoded) == event);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<Bytes> seeds = presentation_seed_records();
    check(fuzz_bytes(data, size));
    // The last byte picks the seed and is kept out of the overlay: 9 with seven seeds gives 9 % 7
    // = 2, the record of kind 3. Empty input has no last byte, hence the guard.
    if (size > 0) check(fuzz_overlay(seeds[data[size - 1] % seeds.size()], data, size - 1));
    return 0;
}
