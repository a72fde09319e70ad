#pragma once
// The transport's running totals, taken by the main loop once a second for status.json.

#include <cstdint>

namespace tirramund::bridge {

inline constexpr std::uint32_t kPacketThrottleScale = 32;  // ENet's "no throttling" value

struct TransportStats {
    std::uint64_t tx_messages = 0;       // frames handed to ENet
    std::uint64_t rx_messages = 0;       // frames received
    std::uint64_t tx_udp_bytes = 0;      // ENet host totals, widened past their 32-bit wrap
    std::uint64_t rx_udp_bytes = 0;
    std::uint64_t tx_datagrams = 0;
    std::uint64_t rx_datagrams = 0;
    std::uint64_t max_poll_gap_ms = 0;   // longest pause between two polls
    std::uint64_t waiting_data_bytes = 0;  // unsent data over every connected peer (last poll)
    std::uint32_t minimum_packet_throttle = kPacketThrottleScale;  // lowest peer throttle (last poll)
};

// Adds to a 64-bit total the growth of a 32-bit counter that may have wrapped since it was last
// seen (difference modulo 2^32), and remembers the new reading.
inline void accumulate_wrapping(std::uint64_t& total, std::uint32_t& last_seen, std::uint32_t current) {
    total += static_cast<std::uint32_t>(current - last_seen);
    last_seen = current;
}

}  // namespace tirramund::bridge
