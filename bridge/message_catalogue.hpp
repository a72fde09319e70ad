#pragma once
// The twelve message kinds, how each travels (channel, packet flags) and its payload limit,
// plus the small fixed payloads: the `welcome` sequences and the `avatar_chunk` slice header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// Payload limits by kind.
inline constexpr std::size_t kCommandPayloadMaxBytes = 65536;
inline constexpr std::size_t kCommandResultMaxBytes = 65536;
inline constexpr std::size_t kMovementPayloadMaxBytes = 1024;
inline constexpr std::size_t kSnapshotPayloadMaxBytes = 65536;
inline constexpr std::size_t kAvatarBlobMaxBytes = 16384;
inline constexpr std::size_t kPresentationPayloadMaxBytes = 8192;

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
