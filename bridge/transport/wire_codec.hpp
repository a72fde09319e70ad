#pragma once
// The frame: one per ENet packet, one message per frame.
//
//   0  4  magic "TRP1"
//   4  1  kind (1..12, MessageKind)
//   5  8  session     u64
//  13  8  sequence    u64
//  21  8  member      u64
//  29  4  player      u32
//  33  4  payload length u32 (at most 65536, exactly the bytes that follow)
//  37  n  payload
//
// All integers little-endian. Nothing follows the payload.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bridge/transport/message_catalogue.hpp"

namespace tirramund::bridge {

inline constexpr std::array<std::uint8_t, 4> kFrameMagic = {0x54, 0x52, 0x50, 0x31};  // "TRP1"
inline constexpr std::size_t kFrameHeaderBytes = 37;
inline constexpr std::size_t kFramePayloadMaxBytes = 65536;

struct WireMessage {
    std::uint8_t kind = 0;
    std::uint64_t session = 0;
    std::uint64_t sequence = 0;
    std::uint64_t member = 0;
    std::uint32_t player = 0;
    std::vector<std::uint8_t> payload;

    bool operator==(const WireMessage&) const = default;
};

// Writes the frame. The payload limit is the sender's to check (each is at or below 65536).
std::vector<std::uint8_t> encode_frame(const WireMessage& message);

// Reads one frame. Raises ProtocolError "truncated" (header cut short), "magic" (not "TRP1") or
// "payload_limit" (length above 65536 or not equal to the bytes that follow). The kind is not
// checked here: which kinds a side accepts is the receiver's rule.
WireMessage decode_frame(std::span<const std::uint8_t> bytes);

}  // namespace tirramund::bridge
