#pragma once
// The session configuration built at start-up and moved into the transport, which the handshake
// reads: what this bridge claims about itself in `hello` and what the host demands of others.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tirramund::bridge {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::string_view kGameBuild = "5495393";
inline constexpr std::string_view kDefaultFingerprint = "tirramund-lua-bridge-v1";
inline constexpr std::string_view kDefaultPlayerName = "Player";
inline constexpr std::int64_t kDefaultPeerTimeoutMs = 30000;
// Host: a connection that has not finished ENet's handshake, or has not been admitted, holds one of
// the sixteen peer slots; these keep that cheap for a peer that never goes on.
inline constexpr std::int64_t kDefaultHalfOpenTimeoutMs = 3000;
inline constexpr std::int64_t kDefaultHelloTimeoutMs = 3000;

// Length limits of the configuration (and of every `hello` string).
inline constexpr std::size_t kConfigStringMaxBytes = 256;
inline constexpr std::size_t kIdentityMinBytes = 16;
inline constexpr std::int64_t kPeerTimeoutMinMs = 1000;

struct BridgeConfig {
    std::uint32_t protocol_version = kProtocolVersion;
    std::string game_build = std::string(kGameBuild);
    std::string fingerprint = std::string(kDefaultFingerprint);
    std::string access_code;
    std::string player_name = std::string(kDefaultPlayerName);
    std::string identity;  // 16 to 256 bytes once validated
    std::int64_t peer_timeout_ms = kDefaultPeerTimeoutMs;
    // ENet timeout of a peer whose connection is not complete (checked at ENet's retransmissions).
    std::int64_t half_open_timeout_ms = kDefaultHalfOpenTimeoutMs;
    // From ENet's connect to `welcome`; a connection not admitted by then is dropped.
    std::int64_t hello_timeout_ms = kDefaultHelloTimeoutMs;
};

// True when every length limit holds: identity 16..256, fingerprint 1..256, build, name and
// access code at most 256, each timeout at least 1000 ms.
bool config_within_limits(const BridgeConfig& config);

}  // namespace tirramund::bridge
