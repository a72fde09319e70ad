#pragma once
// The due times the host hands the send gate when it forwards a client's poses and avatars.
//
// A client sends on its pickup's 50 ms cadence, but its data reaches the host's passes a few
// milliseconds off that cadence (the client's pass ran late, or the host's poll came a pass
// later), so two forwards that are both on schedule can be less than 50 ms apart by call time.
// Gated on call time, the second is held for a pass, the next one then arrives "early" against
// the held one, and the forwards drift later until a whole pose is lost. The cadence instead
// follows the sender: a forward a period or more after the last one is due when it is made; one up
// to half a period early is due one period after the last. Due times stay a period apart, so the
// gate still lets through at most one per period per player on average (two forwards may leave
// as little as half a period apart, never more often than that).

#include <algorithm>
#include <cstdint>
#include <optional>

#include "bridge/transport/session_transport.hpp"

namespace tirramund::bridge {

inline constexpr std::int64_t kRelayEarlyNs = kSendGateNs / 2;

class RelayCadence {
public:
    // The due time of a forward made at `now_ns`, recorded as the last; none (and nothing
    // recorded) while it is more than half a period early, so it waits for a later pass.
    std::optional<std::int64_t> take(std::int64_t now_ns) {
        std::int64_t due = now_ns;
        if (last_ns_) {
            if (now_ns - *last_ns_ < kSendGateNs - kRelayEarlyNs) return std::nullopt;
            due = std::max(now_ns, *last_ns_ + kSendGateNs);
        }
        last_ns_ = due;
        return due;
    }

private:
    std::optional<std::int64_t> last_ns_;
};

// One relayed player's two gated streams.
struct RelayCadences {
    RelayCadence movement;
    RelayCadence avatar;
};

}  // namespace tirramund::bridge
