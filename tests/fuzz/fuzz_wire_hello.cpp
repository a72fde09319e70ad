// `hello` payloads, the first thing an unknown peer sends: whatever decodes must encode to exactly
// the same bytes and decode back equal; anything else is refused with a protocol word.
#include "bridge/transport/hello.hpp"
#include "bridge/transport/protocol_error.hpp"
#include "fuzz_check.hpp"

#include <optional>
#include <vector>

using namespace tirramund::bridge;

namespace {

// Only ProtocolError counts as a refusal. Any other exception passes through and ends the run,
// which libFuzzer reports.
std::optional<HelloPayload> decoded(std::span<const std::uint8_t> bytes) {
    try {
        return decode_hello(bytes);
    } catch (const ProtocolError&) {
        return std::nullopt;
    }
}

void check(std::span<const std::uint8_t> bytes) {
    const std::optional<HelloPayload> hello = decoded(bytes);
    if (!hello) return;
    // The limit is checked on each of the five strings, since a decoded payload comes from the
    // peer.
    for (const std::string* text : {&hello->build, &hello->fingerprint, &hello->access_code, &hello->identity,
                                    &hello->player_name})
        FUZZ_CHECK(text->size() <= kConfigStringMaxBytes);
    std::vector<std::uint8_t> again;
    try {
        again = encode_hello(*hello);
    } catch (const ProtocolError&) {
        // A negated string literal is always false, so this line always aborts and prints the text
        // as the broken condition.
        FUZZ_CHECK(!"a decoded hello must encode");
    }
    // The four-iterator form of std::equal also fails on different lengths, so trailing bytes the
    // decoder overlooked would show up here.
    FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
    const std::optional<HelloPayload> reread = decoded(again);
    FUZZ_CHECK(reread.has_value() && *reread == *hello);
}

// Fields not set here keep the defaults of BridgeConfig.
std::vector<std::uint8_t> seed_hello() {
    BridgeConfig config;
    config.identity = "0123456789abcdef0123456789abcdef";
    config.access_code = "code";
    return encode_hello(hello_from_config(config));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(fuzz_bytes(data, size));
    static const std::vector<std::uint8_t> seed = seed_hello();
    // XORing the input into a valid hello gets past the early length and structure checks more
    // often than raw bytes do.
    check(fuzz_overlay(seed, data, size));
    return 0;
}
