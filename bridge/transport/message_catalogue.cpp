/*
 * Writes and reads the `welcome` sequences as four u64 values told apart by position alone, so a
 * change of order must be made in both functions.
 */
#include "bridge/transport/message_catalogue.hpp"

#include "bridge/transport/protocol_error.hpp"
#include "exchange/byte_io.hpp"

namespace tirramund::bridge {

std::vector<std::uint8_t> encode_welcome_payload(const WelcomeSequences& sequences) {
    exchange::ByteWriter writer;
    writer.u64(sequences.command);
    writer.u64(sequences.movement);
    writer.u64(sequences.avatar);
    writer.u64(sequences.presentation);
    return writer.take();
}

WelcomeSequences decode_welcome_payload(std::span<const std::uint8_t> payload) {
    exchange::ByteReader reader(payload);
    const auto command = reader.u64();
    const auto movement = reader.u64();
    const auto avatar = reader.u64();
    const auto presentation = reader.u64();
    // Checked before any value is used: a payload of 24 bytes leaves presentation unread and is
    // refused as a whole, with no partial result.
    if (!command || !movement || !avatar || !presentation) throw ProtocolError("truncated");
    if (!reader.at_end()) throw ProtocolError("trailing_bytes");
    return {*command, *movement, *avatar, *presentation};
}

}  // namespace tirramund::bridge
