#pragma once
// The `hello` payload a client sends as soon as its connection is up:
//   u32 protocol version, then five texts (u16 length <= 256 + bytes): build, fingerprint,
//   access code, identity, player name. Nothing after the name.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bridge/transport/bridge_config.hpp"

namespace tirramund::bridge {

struct HelloPayload {
    std::uint32_t protocol_version = 0;
    std::string build;
    std::string fingerprint;
    std::string access_code;
    std::string identity;
    std::string player_name;

    bool operator==(const HelloPayload&) const = default;
};

HelloPayload hello_from_config(const BridgeConfig& config);

// Raises ProtocolError "string_limit" for a text above 256 bytes.
std::vector<std::uint8_t> encode_hello(const HelloPayload& hello);

// Raises ProtocolError "truncated" (version or a length cut short), "string_limit" (a length above
// 256 or beyond the bytes left) or "trailing_bytes" (bytes after the name).
HelloPayload decode_hello(std::span<const std::uint8_t> payload);

}  // namespace tirramund::bridge
