#pragma once
// The bridge's single-threaded main loop. Each pass: stop request (or a stop signal), watched game, transport poll
// and events, client diagnostics, local pickup (every 50 ms), own pose, host relay and snapshot,
// remote files (every 50 ms, after a last poll), clock control (every 100 ms), status (every
// second), then either a wait on the transport until the next timer is due or leaving through a
// stop path. The wait lasts at most 5 ms while the network has work in flight; a datagram ends it
// at once. Shutdown leaves the game's files in a safe state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/status/bridge_log.hpp"
#include "bridge/status/diagnostics_client.hpp"
#include "bridge/loop/loop_clock.hpp"
#include "bridge/loop/loop_clock_sleep.hpp"
#include "bridge/status/loop_counters.hpp"
#include "bridge/status/write_failure_reporter.hpp"
#include "bridge/loop/loop_seams.hpp"
#include "bridge/loop/loop_sequence_offset.hpp"
#include "bridge/loop/pose_relay.hpp"
#include "bridge/loop/relay_cadence.hpp"
#include "bridge/loop/remote_files.hpp"
#include "bridge/loop/run_file_cache.hpp"
#include "bridge/transport/transport_event.hpp"
#include "exchange/meteor_sites.hpp"
#include "platform/directory_watch.hpp"

namespace tirramund::bridge {

class SessionTransport;
class PortMappingWorker;

// The longest wait between passes while the network has work in flight (a connection being made,
// reliable data not yet acknowledged, a forward held for its gate).
inline constexpr std::int64_t kPassWaitNs = 5'000'000;
inline constexpr std::int64_t kPickupIntervalNs = 50'000'000;
inline constexpr std::int64_t kRemoteFilesIntervalNs = 50'000'000;
inline constexpr std::int64_t kStatusIntervalNs = 1'000'000'000;
inline constexpr std::int64_t kMeteorPickupIntervalNs = 500'000'000;
inline constexpr std::int64_t kNativeQuietNs = 3'000'000'000;  // empty native-status.txt this long: inactive
inline constexpr std::int64_t kSnapshotIntervalNs = 5'000'000'000;
inline constexpr std::int64_t kSnapshotClockIntervalNs = 1'000'000'000;  // while the host's clock is shared
inline constexpr std::int64_t kGameExitAnswerWaitNs = 1'500'000'000;
inline constexpr int kGameExitPollWaitMs = 25;

inline constexpr std::string_view kPhaseConnected = "connected";
inline constexpr std::string_view kPhaseConnecting = "connecting";
inline constexpr std::string_view kPhaseRejected = "rejected";
inline constexpr std::string_view kPhaseDisconnected = "disconnected";

inline constexpr std::string_view kReasonRequested = "requested";
inline constexpr std::string_view kReasonGameExited = "game_exited";
inline constexpr std::string_view kReasonConnectionClosed = "connection_closed";
inline constexpr std::string_view kReasonConnectionRejected = "connection_rejected";

// The watched game process, if any: whether it ended (true once) and its exit code text.
struct GameWatch {
    std::function<bool()> has_exited;
    std::function<std::string()> exit_code_text;
};

struct MainLoopSetup {
    std::filesystem::path run_dir;
    bool host = false;
    SessionTransport* transport = nullptr;
    LobbySeam* lobby = nullptr;
    PresentationSeam* presentation = nullptr;
    BridgeLog* log = nullptr;
    // Told every run-file write's outcome; null: the loop's own, saying on standard error and log.
    WriteFailureReporter* write_failures = nullptr;
    LoopClock* clock = nullptr;
    GameWatch watch;  // empty functions: nothing watched
    // Host: the router mapping's thread, already started; its lines go to the log and its report
    // to status.json every second, and shutdown stops it (removing the mapping). Null: none.
    PortMappingWorker* port_mapping = nullptr;
    // What changed in the run directory since the last call; empty: the loop cannot know, and
    // reads every file on its cadence and looks for stop.request on every pass.
    std::function<platform::DirectoryChanges()> directory_changes;
};

// The run directory's files the loop reads or writes on its cadences, as full paths built once:
// composing a path costs about as much as the file-system call it is for, and the stop request
// is looked for on every pass.
struct LoopFiles {
    explicit LoopFiles(const std::filesystem::path& run_dir);

    std::filesystem::path stop_request;
    std::filesystem::path native_status;
    std::filesystem::path local_pose;
    std::filesystem::path local_avatar;
    std::filesystem::path local_clock;
    std::filesystem::path local_meteor_sites;
    std::filesystem::path clock_control;
    std::filesystem::path remote_owners;
    std::filesystem::path remote_nameplates;
    std::filesystem::path status_json;
};

// Runs every periodic step at most once per interval, the first time at once. It keeps the
// cadence (the next period counts from the last due time) unless the loop fell a period behind.
class PeriodicTimer {
public:
    bool due(std::int64_t now_ns, std::int64_t interval_ns);
    // When due() next answers yes; at once before the first run.
    std::int64_t next_ns(std::int64_t interval_ns) const { return last_ns_ ? *last_ns_ + interval_ns : 0; }
    // The time the last run was due (its slot on the cadence), which may lie a little before the
    // pass that ran it. Successive slots are at least one interval apart.
    std::int64_t slot_ns() const { return last_ns_.value_or(0); }

private:
    std::optional<std::int64_t> last_ns_;
};

class MainLoop {
public:
    explicit MainLoop(MainLoopSetup setup);

    // Passes until a stop path, then the shutdown steps. The process's exit code (0).
    int run();

    // One pass; false when the loop must leave.
    bool pass();
    // Closes the transport and writes the stop files, status and log line.
    void shutdown();

    std::string_view phase() const { return phase_; }
    std::string_view stop_reason() const { return stop_reason_; }
    const LoopCounters& counters() const { return counters_; }
    const RemotePoseTable& remote_poses() const { return remote_poses_; }
    std::uint32_t participants() const { return participants_; }
    // The game's files as last read; the lobby and the relay read through it too.
    RunFileCache& run_files() { return run_files_; }

private:
    bool check_stop_request();
    bool check_watched_game();
    void report_game_exit(const std::string& code_text);
    void handle_event(TransportEvent& event);
    void handle_command(const TransportEvent& event);
    void handle_movement(const TransportEvent& event);
    void handle_avatar(TransportEvent& event);
    void handle_snapshot(const TransportEvent& event);
    void client_diagnostics(std::int64_t now_ns);
    void local_pickup(std::int64_t now_ns);
    void pick_up_meteor_sites(std::int64_t now_ns);
    void pick_up_clock(std::int64_t now_ns);
    void pick_up_native_activity(std::int64_t now_ns);
    void pick_up_avatar();
    void pick_up_pose(std::int64_t now_ns);
    void send_own_pose(std::int64_t now_ns);
    void host_relay(std::int64_t now_ns);
    void publish_snapshot(std::int64_t now_ns);
    void write_remote_files();
    void write_clock_control(std::int64_t now_ns);
    void write_every_second(std::int64_t now_ns);
    void write_status(std::int64_t now_ns);
    void log_port_mapping_lines();
    bool end_of_pass();
    void take_directory_changes(std::int64_t now_ns);
    bool poll_before_remote_files();
    std::int64_t wait_before_next_pass(std::int64_t now_ns) const;
    bool network_busy() const;

    std::filesystem::path file(std::string_view name) const { return run_dir_ / name; }
    RemoteView remote_view() const;
    std::string_view role() const { return host_ ? "host" : "client"; }
    void log(std::string_view text) { log_->write_at(clock_->now_ns(), text); }
    bool write_file(const std::filesystem::path& path, std::string_view content) {
        return write_failures_->replace(path, content);
    }
    LoopCounters reported_counters() const;

    std::filesystem::path run_dir_;
    LoopFiles files_;
    bool host_;
    SessionTransport* transport_;
    LobbySeam* lobby_;
    PresentationSeam* presentation_;
    BridgeLog* log_;
    WriteFailureReporter own_write_failures_;
    WriteFailureReporter* write_failures_;
    LoopClock* clock_;
    GameWatch watch_;
    PortMappingWorker* port_mapping_;
    std::function<platform::DirectoryChanges()> directory_changes_;
    RunFileCache run_files_;
    bool stop_request_unseen_ = true;  // stop.request changed (or may have) since it was last looked for
    bool events_since_poll_ = false;   // the last poll of the pass brought events: the next pass runs at once

    std::string_view phase_;
    std::string_view stop_reason_ = kReasonRequested;
    bool ever_welcomed_;
    std::string game_exit_code_;
    bool changed_ = false;
    std::uint32_t participants_;
    LoopCounters counters_;

    RemotePoseTable remote_poses_;
    LocalPoseState local_pose_;
    std::uint64_t movement_offset_ = 0;
    SequenceOffset avatar_offset_;
    std::uint64_t last_sent_avatar_sequence_ = 0;
    std::map<std::uint32_t, TransportEvent> pending_avatars_;
    std::map<std::uint32_t, RelayCadences> relay_cadences_;  // host: by relayed player

    ClockSleep clock_sleep_;
    std::int64_t last_snapshot_ns_ = 0;
    std::uint64_t snapshot_sequence_ = 0;
    std::string host_world_;
    std::string meteor_world_;
    exchange::MeteorSites meteor_sites_;

    bool native_active_ = false;
    std::optional<std::int64_t> native_seen_ns_;
    ClientDiagnostics diagnostics_;

    ChangedFile remote_poses_file_;
    ChangedFile remote_meteor_file_;

    PeriodicTimer diagnostics_timer_;
    PeriodicTimer pickup_timer_;
    PeriodicTimer meteor_timer_;
    PeriodicTimer remote_files_timer_;
    PeriodicTimer clock_control_timer_;
    PeriodicTimer status_timer_;

    std::uint64_t rate_tx_bytes_ = 0;
    std::uint64_t rate_rx_bytes_ = 0;
    std::int64_t rate_since_ns_;
};

}  // namespace tirramund::bridge
