#pragma once
// The twelve message kinds, how each travels (channel, packet flags) and its payload limit,
// plus the small fixed payloads: the `welcome` sequences and the `avatar_chunk` slice header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "exchange/presentation_event.hpp"

namespace tirramund::bridge {

enum class MessageKind : std::uint8_t {
    hello = 1,
    welcome = 2,
    reject = 3,
    command = 4,
    command_result = 5,
    movement = 6,
    snapshot = 7,
    heartbeat = 8,
    command_expired = 9,
    avatar = 10,
    presentation = 11,
    avatar_chunk = 12,
};

inline constexpr std::uint8_t kind_byte(MessageKind kind) { return static_cast<std::uint8_t>(kind); }

// Channel 0 carries everything reliable, channel 1 the rest.
inline constexpr std::uint8_t kReliableChannel = 0;
inline constexpr std::uint8_t kUnreliableChannel = 1;
inline constexpr std::size_t kChannelCount = 2;

// How a kind travels: its channel and the ENet packet flag the send path gives it.
enum class Delivery : std::uint8_t {
    reliable,             // ENET_PACKET_FLAG_RELIABLE
    unreliable_fragment,  // ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT
    unsequenced,          // ENET_PACKET_FLAG_UNSEQUENCED: a lost avatar slice delays only its blob
};

struct MessageTravel {
    bool sent = false;  // false: accepted on receipt, never sent by this system
    std::uint8_t channel = kReliableChannel;
    Delivery delivery = Delivery::reliable;
};

// Indexed by kind byte; index 0 and unknown kinds are never sent.
inline constexpr std::array<MessageTravel, 13> kMessageTravel = {{
    {},                                                          // 0: no such kind
    {true, kReliableChannel, Delivery::reliable},                // 1 hello
    {true, kReliableChannel, Delivery::reliable},                // 2 welcome
    {true, kReliableChannel, Delivery::reliable},                // 3 reject
    {true, kReliableChannel, Delivery::reliable},                // 4 command
    {true, kReliableChannel, Delivery::reliable},                // 5 command_result
    {true, kUnreliableChannel, Delivery::unreliable_fragment},   // 6 movement
    {true, kReliableChannel, Delivery::reliable},                // 7 snapshot
    {true, kReliableChannel, Delivery::reliable},                // 8 heartbeat
    {true, kReliableChannel, Delivery::reliable},                // 9 command_expired
    {false, kReliableChannel, Delivery::reliable},               // 10 avatar: sent as avatar_chunk
    {true, kReliableChannel, Delivery::reliable},                // 11 presentation
    {true, kUnreliableChannel, Delivery::unsequenced},           // 12 avatar_chunk
}};

inline constexpr MessageTravel travel_of(std::uint8_t kind) {
    return kind < kMessageTravel.size() ? kMessageTravel[kind] : MessageTravel{};
}

// Payload limits by kind.
inline constexpr std::size_t kCommandPayloadMaxBytes = 65536;
inline constexpr std::size_t kCommandResultMaxBytes = 65536;
inline constexpr std::size_t kMovementPayloadMaxBytes = 1024;
inline constexpr std::size_t kSnapshotPayloadMaxBytes = 65536;
inline constexpr std::size_t kAvatarBlobMaxBytes = 16384;
inline constexpr std::size_t kPresentationPayloadMaxBytes = exchange::kPresentationMaxBytes;  // one TRG3 record

// A presentation event names its sequence and member (neither 0) and keeps to its limit; the same
// rule holds for what is sent and what is received.
inline constexpr bool presentation_within_limits(std::uint64_t sequence, std::uint64_t member,
                                                 std::size_t payload_bytes) {
    return sequence != 0 && member != 0 && payload_bytes <= kPresentationPayloadMaxBytes;
}

// `avatar_chunk`: u16 total blob length (1..16384), u16 slice offset (a multiple of 1000 below
// the total), then up to 1000 bytes of the blob from that offset.
inline constexpr std::size_t kAvatarSliceBytes = 1000;
inline constexpr std::size_t kAvatarChunkHeaderBytes = 4;

// `welcome` payload: the four last sequences the host holds for the client's identity.
struct WelcomeSequences {
    std::uint64_t command = 0;
    std::uint64_t movement = 0;
    std::uint64_t avatar = 0;
    std::uint64_t presentation = 0;

    bool operator==(const WelcomeSequences&) const = default;
};
inline constexpr std::size_t kWelcomePayloadBytes = 32;

std::vector<std::uint8_t> encode_welcome_payload(const WelcomeSequences& sequences);
// Raises ProtocolError "truncated" (fewer than 32 bytes) or "trailing_bytes" (more).
WelcomeSequences decode_welcome_payload(std::span<const std::uint8_t> payload);

}  // namespace tirramund::bridge
