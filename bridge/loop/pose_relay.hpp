#pragma once
// Poses on the bridge: when two samples differ enough to be worth sending, the own pose's
// send rule (new, and changed or 500 ms old), and the table of the other players' newest poses.

#include <cstdint>
#include <map>
#include <optional>

#include "exchange/pose_line.hpp"

namespace tirramund::bridge {

// An unchanged pose is still sent this often, so a lost datagram heals.
inline constexpr std::int64_t kPoseRefreshNs = 500'000'000;
inline constexpr double kPoseMinDistanceSquared = 1.0;
inline constexpr double kPoseMinRotationDegrees = 0.25;
inline constexpr double kPoseMinExtensionFloat = 0.01;

// Member, reserved field or extension presence differ; moved 1 unit or more; a rotation
// differs by 0.25 degrees or more after wrapping to -180..180; or the extension changed.
bool poses_differ(const exchange::PoseLine& a, const exchange::PoseLine& b);

// The own pose: the newest sample read from local-pose.tsv and what was last sent.
class LocalPoseState {
public:
    // A sample read this pass. Returns true when it is newer than the latest and became it;
    // `idle_suppressed` is then set when it is held back as unchanged.
    bool take(const exchange::PoseLine& pose, std::int64_t now_ns, bool& idle_suppressed);

    // The pose rule: a newer sample than the last sent, and nothing sent yet, changed, or the
    // last send 500 ms or more ago.
    bool send_due(std::int64_t now_ns) const;
    const std::optional<exchange::PoseLine>& latest() const { return latest_; }
    void mark_sent(std::int64_t now_ns);

private:
    std::optional<exchange::PoseLine> latest_;
    std::optional<exchange::PoseLine> last_sent_;
    std::uint64_t last_sent_sequence_ = 0;
    std::int64_t last_sent_ns_ = 0;
};

struct RemotePoseEntry {
    exchange::PoseLine pose;
    bool forward = false;  // host: still to be forwarded to the other clients
};

// Player number to that player's newest pose, in player order.
using RemotePoseTable = std::map<std::uint32_t, RemotePoseEntry>;

}  // namespace tirramund::bridge
