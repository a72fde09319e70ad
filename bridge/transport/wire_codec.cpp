/*
 * Turns a WireMessage into one length-prefixed little-endian frame and back again. Both directions
 * list the fields in the same order, so a field that is added or moved in one has to change in the
 * other. The encoder checks nothing, while the decoder throws ProtocolError before it fills in a
 * message.
 */
#include "bridge/transport/wire_codec.hpp"

#include <algorithm>

#include "bridge/transport/protocol_error.hpp"
#include "exchange/byte_io.hpp"

namespace tirramund::bridge {

std::vector<std::uint8_t> encode_frame(const WireMessage& message) {
    exchange::ByteWriter writer;
    writer.raw(kFrameMagic);
    writer.u8(message.kind);
    writer.u64(message.session);
    writer.u64(message.sequence);
    writer.u64(message.member);
    writer.u32(message.player);
    writer.u32(static_cast<std::uint32_t>(message.payload.size()));
    writer.raw(message.payload);
    return writer.take();
}

WireMessage decode_frame(std::span<const std::uint8_t> bytes) {
    exchange::ByteReader reader(bytes);
    const auto magic = reader.take(kFrameMagic.size());
    if (!magic) throw ProtocolError("truncated");
    if (!std::equal(magic->begin(), magic->end(), kFrameMagic.begin())) throw ProtocolError("magic");

    WireMessage message;
    const auto kind = reader.u8();
    const auto session = reader.u64();
    const auto sequence = reader.u64();
    const auto member = reader.u64();
    const auto player = reader.u32();
    const auto length = reader.u32();
    if (!kind || !session || !sequence || !member || !player || !length) throw ProtocolError("truncated");
    // The equality refuses trailing bytes as well as a cut-off payload. It is also why the payload
    // take further down cannot fail and is dereferenced without a test.
    if (*length > kFramePayloadMaxBytes || *length != reader.remaining()) throw ProtocolError("payload_limit");

    message.kind = *kind;
    message.session = *session;
    message.sequence = *sequence;
    message.member = *member;
    message.player = *player;
    const auto payload = reader.take(*length);
    message.payload.assign(payload->begin(), payload->end());
    return message;
}

}  // namespace tirramund::bridge
