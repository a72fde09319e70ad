// Wire frames as they arrive from the network: whatever decodes must encode to exactly the bytes
// it came from (a frame has no slack) and decode back to the same message. Anything else must be
// refused with a protocol word, never another exception.
#include "bridge/transport/protocol_error.hpp"
#include "bridge/transport/wire_codec.hpp"
#include "fuzz_check.hpp"

#include <optional>
#include <vector>

using namespace tirramund::bridge;

namespace {

std::optional<WireMessage> decoded(std::span<const std::uint8_t> bytes) {
    try {
        return decode_frame(bytes);
    } catch (const ProtocolError&) {
        return std::nullopt;
    }
}

void check(std::span<const std::uint8_t> bytes) {
    const std::optional<WireMessage> message = decoded(bytes);
    if (!message) return;
    FUZZ_CHECK(message->payload.size() <= kFramePayloadMaxBytes);
    const std::vector<std::uint8_t> again = encode_frame(*message);
    FUZZ_CHECK(again.size() == kFrameHeaderBytes + message->payload.size());
    FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
    const std::optional<WireMessage> reread = decoded(again);
    FUZZ_CHECK(reread.has_value() && *reread == *message);
}

std::vector<std::uint8_t> seed_frame() {
    const WireMessage message{kind_byte(MessageKind::presentation), 0x1122334455667788u, 42, 7, 3,
                              std::vector<std::uint8_t>{'T', 'R', 'G', '3', 0, 1, 2, 3}};
    return encode_frame(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(fuzz_bytes(data, size));
    static const std::vector<std::uint8_t> seed = seed_frame();
    check(fuzz_overlay(seed, data, size));
    return 0;
}
