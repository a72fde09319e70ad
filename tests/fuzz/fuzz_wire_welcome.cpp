// `welcome` payloads: exactly four sequences decode, and they encode back to the same bytes.
#include "bridge/transport/message_catalogue.hpp"
#include "bridge/transport/protocol_error.hpp"
#include "fuzz_check.hpp"

#include <optional>
#include <vector>

using namespace tirramund::bridge;

namespace {

// Turns a protocol refusal into an empty optional; other exceptions are left to end the run.
std::optional<WelcomeSequences> decoded(std::span<const std::uint8_t> bytes) {
    try {
        return decode_welcome_payload(bytes);
    } catch (const ProtocolError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes = fuzz_bytes(data, size);
    const std::optional<WelcomeSequences> sequences = decoded(bytes);
    // Length alone decides: a payload of the right size must decode whatever its bytes are, and
    // any other size must be refused.
    FUZZ_CHECK(sequences.has_value() == (size == kWelcomePayloadBytes));
    if (!sequences) return 0;
    const std::vector<std::uint8_t> again = encode_welcome_payload(*sequences);
    // Comparing both ranges by their ends checks the length as well as the bytes.
    FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
    const std::optional<WelcomeSequences> reread = decoded(again);
    FUZZ_CHECK(reread.has_value() && *reread == *sequences);
    return 0;
}
