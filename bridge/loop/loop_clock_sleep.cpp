/*
 * Holds the own game's clock line, the host's line and the clients' sleep requests, each with its
 * arrival time so that old ones stop counting. A client's line travels through sleep_request_due
 * to handle_sleep_request on the host, where all_consent weighs it together with the host's own
 * line. The due checks change nothing, so the caller has to confirm with sleep_request_sent and
 * written.
 */
#include "bridge/loop/loop_clock_sleep.hpp"

#include <utility>

namespace tirramund::bridge {

void ClockSleep::seats_seen(const SeatTable& seats) {
    // Only a real change clears the requests; an unchanged table can be passed on every pass
    // without losing consent.
    if (seats == seat_copy_) return;
    seat_copy_ = seats;
    sleep_states_.clear();
}

bool ClockSleep::take_local(const exchange::ClockLine& line, std::string_view raw, bool host, std::int64_t now_ns,
                            std::int64_t last_snapshot_ns) {
    // A repeated sequence does not renew the arrival time, so a game that stops producing new
    // lines goes stale after two seconds.
    if (local_ && local_->line.sequence == line.sequence) return false;
    bool publish = false;
    if (host) {
        // Must be read before local_ is replaced below. With no earlier line it is false, so a
        // first line that already sleeps publishes at once.
        const bool was_active = local_ && local_->line.sleep_active;
        publish = line.sleep_active != was_active ||
                  (line.sleep_active && now_ns - last_snapshot_ns >= kSleepSnapshotIntervalNs);
    }
    // A changed wish or member cancels the remaining interval, so the request is due at once
    // instead of up to a second later.
    if (!local_ || local_->line.sleep_requested != line.sleep_requested || local_->line.member != line.member) {
        next_sleep_request_ns_ = 0;
    }
    local_ = StoredClock{line, now_ns};
    local_raw_ = raw;
    return publish;
}

bool ClockSleep::local_fresh(std::int64_t now_ns) const {
    return local_ && now_ns - local_->arrival_ns < kClockFreshNs;
}

std::optional<std::string> ClockSleep::sleep_request_due(std::int64_t now_ns) const {
    if (!local_fresh(now_ns) || now_ns < next_sleep_request_ns_) return std::nullopt;
    std::string text(kSleepCommandPrefix);
    text += local_raw_;
    return text;
}

std::string_view ClockSleep::handle_sleep_request(std::uint32_t player, std::uint64_t event_member,
                                                  std::string_view text, bool seat_ok, std::int64_t now_ns) {
    const std::optional<exchange::ClockLine> line = exchange::parse_clock_line(text);
    // A refused request leaves the player's earlier state untouched, which then simply ages out.
    if (!line || line->member != event_member || !seat_ok) return kSleepWaiting;
    sleep_states_[player] = SleepState{line->member, line->sleep_requested, now_ns};
    return kSleepStored;
}

bool ClockSleep::all_consent(bool established, const SeatTable& seats, std::int64_t now_ns, bool& became_true) {
    bool consent = established && seats.size() > 1 && local_fresh(now_ns) && local_->line.sleep_requested;
    if (consent) {
        for (const auto& [player, member] : seats) {
            // Player 1 sends no request to itself; its wish was already taken from the local line
            // above.
            if (player == 1) continue;
            const auto state = sleep_states_.find(player);
            // The stored member must still match the seat, and a request exactly two seconds old
            // no longer counts.
            if (state == sleep_states_.end() || state->second.member != member || !state->second.sleep_requested ||
                now_ns - state->second.arrival_ns >= kClockFreshNs) {
                consent = false;
                break;
            }
        }
    }
    // Compared with the previous call's answer, so it has to come before consent_ is overwritten.
    became_true = consent && !consent_;
    consent_ = consent;
    return consent;
}

exchange::ClockControl ClockSleep::host_control(bool established, const SeatTable& seats, bool all_consent) const {
    exchange::ClockControl control;
    control.mode = exchange::ClockMode::host;
    control.sleep_sharing = established && seats.size() > 1;
    control.all_consent = control.sleep_sharing && all_consent;
    return control;
}

exchange::ClockControl ClockSleep::client_control(bool established, bool world_check, bool assigned,
                                                  std::int64_t now_ns) const {
    exchange::ClockControl control;
    control.mode = world_check ? exchange::ClockMode::client : exchange::ClockMode::none;
    control.sleep_sharing = established && assigned;
    control.host_clock_fresh =
        established && world_check && host_clock_ && now_ns - host_clock_->arrival_ns < kHostClockFreshNs;
    // The last known value and sequence are passed on even when stale; host_clock_fresh tells the
    // two cases apart.
    if (host_clock_) {
        control.host_clock_value = host_clock_->line.clock_value;
        control.control_sequence = host_clock_->line.sequence;
    }
    control.host_sleeping = control.host_clock_fresh && host_clock_ && host_clock_->line.sleep_active;
    return control;
}

bool ClockSleep::write_due(const std::string& line, std::int64_t now_ns) const {
    return !last_control_ || *last_control_ != line || now_ns - last_control_ns_ >= kClockControlRefreshNs;
}

}  // namespace tirramund::bridge
