/*
 * Builds a `hello` from the configuration and turns it into bytes and back. The fields carry no
 * tags, so encode_hello and decode_hello must keep the same order. Both hold each text to the same
 * length limit, but the shortest identity allowed is left to the admission check.
 */
#include "bridge/transport/hello.hpp"

#include "bridge/transport/protocol_error.hpp"
#include "exchange/byte_io.hpp"

namespace tirramund::bridge {
namespace {

void write_text(exchange::ByteWriter& writer, const std::string& text) {
    if (text.size() > kConfigStringMaxBytes || !writer.text16(text)) throw ProtocolError("string_limit");
}

std::string read_text(exchange::ByteReader& reader) {
    const auto length = reader.u16();
    if (!length) throw ProtocolError("truncated");
    // Tested before take, whose result is used unchecked. A length of 10 with 4 bytes left gives
    // string_limit, not truncated.
    if (*length > kConfigStringMaxBytes || *length > reader.remaining()) throw ProtocolError("string_limit");
    const auto bytes = reader.take(*length);
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

// The values follow HelloPayload's member order; five are strings, so two swapped ones would still
// compile.
HelloPayload hello_from_config(const BridgeConfig& config) {
    return {config.protocol_version, config.game_build, config.fingerprint,
            config.access_code,      config.identity,   config.player_name};
}

std::vector<std::uint8_t> encode_hello(const HelloPayload& hello) {
    exchange::ByteWriter writer;
    writer.u32(hello.protocol_version);
    write_text(writer, hello.build);
    write_text(writer, hello.fingerprint);
    write_text(writer, hello.access_code);
    write_text(writer, hello.identity);
    write_text(writer, hello.player_name);
    return writer.take();
}

HelloPayload decode_hello(std::span<const std::uint8_t> payload) {
    exchange::ByteReader reader(payload);
    HelloPayload hello;
    const auto version = reader.u32();
    if (!version) throw ProtocolError("truncated");
    hello.protocol_version = *version;
    hello.build = read_text(reader);
    hello.fingerprint = read_text(reader);
    hello.access_code = read_text(reader);
    hello.identity = read_text(reader);
    hello.player_name = read_text(reader);
    if (!reader.at_end()) throw ProtocolError("trailing_bytes");
    return hello;
}

}  // namespace tirramund::bridge
