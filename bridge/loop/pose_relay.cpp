/*
 * Decides which of the own poses are worth sending. A sample enters through take, send_due
 * compares it with the last one sent, and mark_sent must follow a successful send, because it
 * turns the latest sample into the new reference. Since the reference is the last sent pose and
 * not the previous sample, slow drift adds up until it crosses a threshold.
 */
#include "bridge/loop/pose_relay.hpp"

#include <cmath>

namespace tirramund::bridge {
namespace {

bool rotation_differs(double a, double b) {
    // The remainder takes the short way round the circle: 359.9 and 0.1 are 359.8 apart, which
    // becomes -0.2, so they do not count as different.
    return std::fabs(std::remainder(a - b, 360.0)) >= kPoseMinRotationDegrees;
}

bool extensions_differ(const exchange::PoseExtension& a, const exchange::PoseExtension& b) {
    return a.version != b.version || a.state != b.state || a.count_c != b.count_c || a.count_d != b.count_d ||
           a.flag_e != b.flag_e || a.flag_f != b.flag_f || a.flag_g != b.flag_g ||
           std::fabs(a.float_a - b.float_a) >= kPoseMinExtensionFloat ||
           std::fabs(a.float_b - b.float_b) >= kPoseMinExtensionFloat;
}

}  // namespace

bool poses_differ(const exchange::PoseLine& a, const exchange::PoseLine& b) {
    if (a.member != b.member || a.reserved != b.reserved || a.extension.has_value() != b.extension.has_value()) {
        return true;
    }
    double distance_squared = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double d = a.location[i] - b.location[i];
        distance_squared += d * d;
    }
    // Squares are compared to spare a root. A move of 0.5 on each axis gives 0.75 and counts as
    // standing still.
    if (distance_squared >= kPoseMinDistanceSquared) return true;
    for (std::size_t i = 0; i < 3; ++i) {
        if (rotation_differs(a.rotation[i], b.rotation[i])) return true;
    }
    // Presence was found equal at the top, so when a has an extension, b has one too.
    return a.extension && extensions_differ(*a.extension, *b.extension);
}

bool LocalPoseState::take(const exchange::PoseLine& pose, std::int64_t now_ns, bool& idle_suppressed) {
    idle_suppressed = false;
    if (latest_ && pose.sequence <= latest_->sequence) return false;
    latest_ = pose;
    idle_suppressed = last_sent_ && !poses_differ(pose, *last_sent_) && now_ns - last_sent_ns_ < kPoseRefreshNs;
    return true;
}

bool LocalPoseState::send_due(std::int64_t now_ns) const {
    if (!latest_ || latest_->sequence <= last_sent_sequence_) return false;
    return !last_sent_ || poses_differ(*latest_, *last_sent_) || now_ns - last_sent_ns_ >= kPoseRefreshNs;
}

void LocalPoseState::mark_sent(std::int64_t now_ns) {
    last_sent_ = latest_;
    last_sent_sequence_ = latest_ ? latest_->sequence : 0;
    last_sent_ns_ = now_ns;
}

}  // namespace tirramund::bridge
