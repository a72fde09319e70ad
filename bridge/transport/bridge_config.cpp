/*
 * Checks string lengths in bytes and timeouts in milliseconds, with both ends of each range
 * allowed: an empty build, name or access code passes, while a 15-byte identity or a 999 ms
 * timeout fails the whole configuration.
 */
#include "bridge/transport/bridge_config.hpp"

namespace tirramund::bridge {

bool config_within_limits(const BridgeConfig& config) {
    return config.identity.size() >= kIdentityMinBytes &&
           config.identity.size() <= kConfigStringMaxBytes && !config.fingerprint.empty() &&
           config.fingerprint.size() <= kConfigStringMaxBytes &&
           config.game_build.size() <= kConfigStringMaxBytes &&
           config.player_name.size() <= kConfigStringMaxBytes &&
           config.access_code.size() <= kConfigStringMaxBytes &&
           config.peer_timeout_ms >= kPeerTimeoutMinMs && config.half_open_timeout_ms >= kPeerTimeoutMinMs &&
           config.hello_timeout_ms >= kPeerTimeoutMinMs;
}

}  // namespace tirramund::bridge
