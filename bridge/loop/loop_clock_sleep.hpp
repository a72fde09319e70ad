#pragma once
// The world clock and shared sleep as the bridge sees them (lobby only): the own game's clock
// line, the host's clock line on a client, the clients' sleep requests on the host, and the
// clock-control.tsv line that tells the game what to follow.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/clock_control.hpp"
#include "exchange/clock_line.hpp"

namespace tirramund::bridge {

inline constexpr std::int64_t kClockFreshNs = 2'000'000'000;          // own line, sleep requests, snapshot clock
inline constexpr std::int64_t kHostClockFreshNs = 4'000'000'000;      // client: the host's line
inline constexpr std::int64_t kSleepRequestIntervalNs = 1'000'000'000;
inline constexpr std::int64_t kSleepSnapshotIntervalNs = 250'000'000;  // host: while its game sleeps
inline constexpr std::int64_t kClockControlIntervalNs = 100'000'000;
inline constexpr std::int64_t kClockControlRefreshNs = 1'000'000'000;
inline constexpr std::string_view kSleepCommandPrefix = "sleep\t";
inline constexpr std::string_view kSleepStored = "sleep_ok";
inline constexpr std::string_view kSleepWaiting = "sleep_waiting";

struct StoredClock {
    exchange::ClockLine line;
    std::int64_t arrival_ns = 0;
};

// A client's last sleep request as the host holds it.
struct SleepState {
    std::uint32_t member = 0;
    bool sleep_requested = false;
    std::int64_t arrival_ns = 0;
};

using SeatTable = std::map<std::uint32_t, std::uint32_t>;

class ClockSleep {
public:
    // Host: a changed seat table forgets every sleep state.
    void seats_seen(const SeatTable& seats);

    // A parsed local-clock.tsv and its raw content. Returns true when the host must publish a
    // snapshot now (sleep-active flipped, or the game sleeps and 250 ms passed since the last one).
    bool take_local(const exchange::ClockLine& line, std::string_view raw, bool host, std::int64_t now_ns,
                    std::int64_t last_snapshot_ns);
    const std::optional<StoredClock>& local() const { return local_; }
    bool local_fresh(std::int64_t now_ns) const;

    // Client: the text of a sleep request when one is due (the caller checks session and seat).
    std::optional<std::string> sleep_request_due(std::int64_t now_ns) const;
    void sleep_request_sent(std::int64_t now_ns) { next_sleep_request_ns_ = now_ns + kSleepRequestIntervalNs; }

    // Host: a client's "sleep\t" request (text after the prefix). `seat_ok` tells whether the
    // sender plays the member it names. Returns the command result.
    std::string_view handle_sleep_request(std::uint32_t player, std::uint64_t event_member, std::string_view text,
                                          bool seat_ok, std::int64_t now_ns);
    void remove_player(std::uint32_t player) { sleep_states_.erase(player); }

    // Host: everyone seated agrees to sleep. Logs nothing; `became_true` reports the rising edge.
    bool all_consent(bool established, const SeatTable& seats, std::int64_t now_ns, bool& became_true);

    // Client: the host's clock line from a snapshot.
    void take_host_clock(const exchange::ClockLine& line, std::int64_t now_ns) { host_clock_ = {line, now_ns}; }
    const std::optional<StoredClock>& host_clock() const { return host_clock_; }

    // Host: the clock-control line.
    exchange::ClockControl host_control(bool established, const SeatTable& seats, bool all_consent) const;
    // Client: the clock-control line.
    exchange::ClockControl client_control(bool established, bool world_check, bool assigned, std::int64_t now_ns) const;

    // Writes clock-control.tsv when the line changed or a second passed. True when written.
    bool write_due(const std::string& line, std::int64_t now_ns) const;
    void written(std::string line, std::int64_t now_ns) {
        last_control_ = std::move(line);
        last_control_ns_ = now_ns;
    }

private:
    std::optional<StoredClock> local_;
    std::string local_raw_;
    std::int64_t next_sleep_request_ns_ = 0;
    std::optional<StoredClock> host_clock_;
    std::map<std::uint32_t, SleepState> sleep_states_;
    SeatTable seat_copy_;
    bool consent_ = false;
    std::optional<std::string> last_control_;
    std::int64_t last_control_ns_ = 0;
};

}  // namespace tirramund::bridge
