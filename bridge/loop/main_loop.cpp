// The pass in order, its stop paths and the shutdown; what each part of a pass does is in
// main_loop_events.cpp (received events), main_loop_pickup.cpp (the game's files and the own
// pose), main_loop_host_relay.cpp (the host's forwards and snapshots) and main_loop_writes.cpp
// (the files the loop writes).

#include "bridge/loop/main_loop.hpp"

#include <algorithm>
#include <string>
#include <vector>
#include <system_error>
#include <utility>

#include "bridge/loop/loop_io.hpp"
#include "bridge/port_mapping/port_mapping_worker.hpp"
#include "bridge/status/diagnostics_text.hpp"
#include "bridge/status/status_record.hpp"
#include "bridge/transport/session_transport.hpp"
#include "exchange/file_names.hpp"
#include "platform/stop_signals.hpp"

namespace tirramund::bridge {
namespace names = exchange::file_names;

LoopFiles::LoopFiles(const std::filesystem::path& run_dir)
    : stop_request(run_dir / names::kStopRequest),
      native_status(run_dir / names::kNativeStatus),
      local_pose(run_dir / names::kLocalPose),
      local_avatar(run_dir / names::kLocalAvatar),
      local_clock(run_dir / names::kLocalClock),
      local_meteor_sites(run_dir / names::kLocalMeteorSites),
      clock_control(run_dir / names::kClockControl),
      remote_owners(run_dir / names::kRemoteOwners),
      remote_nameplates(run_dir / names::kRemoteNameplates),
      status_json(run_dir / names::kStatusJson) {}

bool PeriodicTimer::due(std::int64_t now_ns, std::int64_t interval_ns) {
    if (last_ns_ && now_ns - *last_ns_ < interval_ns) return false;
    last_ns_ = (last_ns_ && now_ns - *last_ns_ < 2 * interval_ns) ? *last_ns_ + interval_ns : now_ns;
    return true;
}

MainLoop::MainLoop(MainLoopSetup setup)
    : run_dir_(std::move(setup.run_dir)),
      files_(run_dir_),
      host_(setup.host),
      transport_(setup.transport),
      lobby_(setup.lobby),
      presentation_(setup.presentation),
      log_(setup.log),
      own_write_failures_(stderr, setup.log),
      write_failures_(setup.write_failures != nullptr ? setup.write_failures : &own_write_failures_),
      clock_(setup.clock),
      watch_(std::move(setup.watch)),
      port_mapping_(setup.port_mapping),
      directory_changes_(std::move(setup.directory_changes)),
      run_files_(run_dir_),
      phase_(host_ ? kPhaseConnected : kPhaseConnecting),
      ever_welcomed_(host_),
      participants_(host_ ? 1 : 0),
      remote_poses_file_(run_dir_ / names::kRemotePoses, write_failures_),
      remote_meteor_file_(run_dir_ / names::kRemoteMeteorSites, write_failures_),
      rate_since_ns_(clock_->now_ns()) {}

int MainLoop::run() {
    while (pass()) {
    }
    shutdown();
    return 0;
}

bool MainLoop::pass() {
    take_directory_changes(clock_->now_ns());
    if (check_stop_request()) return false;
    if (check_watched_game()) return false;

    transport_->poll(0);
    changed_ = false;
    for (TransportEvent& event : transport_->take_events()) handle_event(event);

    const std::int64_t now = clock_->now_ns();
    if (!host_) client_diagnostics(now);
    if (pickup_timer_.due(now, kPickupIntervalNs)) local_pickup(now);
    send_own_pose(now);
    if (host_) host_relay(now);
    // The pass's poses and avatars leave now, not after the remote files are written: a peer
    // whose pass polls in the meantime would otherwise miss them by a whole period.
    transport_->flush();
    events_since_poll_ = false;
    if (remote_files_timer_.due(now, kRemoteFilesIntervalNs)) {
        // What arrived during the pass goes into these files now, not a period later.
        events_since_poll_ = poll_before_remote_files();
        write_remote_files();
    }
    if (lobby_->enabled() && clock_control_timer_.due(now, kClockControlIntervalNs)) write_clock_control(now);
    if (status_timer_.due(now, kStatusIntervalNs)) write_every_second(now);
    return end_of_pass();
}

void MainLoop::take_directory_changes(std::int64_t now_ns) {
    const platform::DirectoryChanges changes =
        directory_changes_ ? directory_changes_() : platform::DirectoryChanges::anything();
    if (changes.includes(names::kStopRequest)) stop_request_unseen_ = true;
    run_files_.note(changes, now_ns);
}

// SIGTERM, SIGINT and the console's close stop the bridge the way stop.request does.
bool MainLoop::check_stop_request() {
    if (platform::stop_signalled()) return true;
    if (!stop_request_unseen_) return false;
    stop_request_unseen_ = false;
    std::error_code error;
    const bool present = std::filesystem::exists(files_.stop_request, error);
    if (error) throw std::filesystem::filesystem_error("exists", files_.stop_request, error);
    return present;
}

bool MainLoop::check_watched_game() {
    if (!watch_.has_exited || !watch_.has_exited()) return false;
    stop_reason_ = kReasonGameExited;
    game_exit_code_ = watch_.exit_code_text ? watch_.exit_code_text() : std::string();
    log("watched_game_exited exit_code=" + game_exit_code_);
    if (!host_ && transport_->session_established() && !game_exit_code_.empty() &&
        game_exit_code_ != "0x00000000") {
        report_game_exit(game_exit_code_);
    }
    return true;
}

// Tells the host why this client goes away, and waits briefly for the host to confirm it logged
// the line; everything else that arrives meanwhile no longer matters.
void MainLoop::report_game_exit(const std::string& code_text) {
    const std::uint64_t sequence = lobby_->next_command_sequence();
    std::string text(kDiagnosticCommandPrefix);
    text += "game_exited code ";
    text += code_text;
    if (!transport_->send_command(sequence, 0, text)) return;
    const std::int64_t deadline = clock_->now_ns() + kGameExitAnswerWaitNs;
    // Bounded by count as well as by time, so a clock that does not move cannot hold the stop.
    constexpr int kMaxPolls = static_cast<int>(kGameExitAnswerWaitNs / (kGameExitPollWaitMs * kNsPerMs)) + 1;
    for (int polls = 0; polls < kMaxPolls && clock_->now_ns() < deadline && transport_->session_established();
         ++polls) {
        transport_->poll(kGameExitPollWaitMs);
        for (const TransportEvent& event : transport_->take_events()) {
            if (event.type == TransportEventType::command_result && event.sequence == sequence) return;
        }
    }
}

bool MainLoop::end_of_pass() {
    const bool established = transport_->session_established();
    if (host_ || !ever_welcomed_ || established) {
        if (phase_ == kPhaseDisconnected) {
            stop_reason_ = kReasonConnectionClosed;
            return false;
        }
        if (phase_ == kPhaseRejected) {
            stop_reason_ = kReasonConnectionRejected;
            return false;
        }
        transport_->flush();
        const std::int64_t wait = events_since_poll_ ? 0 : wait_before_next_pass(clock_->now_ns());
        clock_->wait_for_network_ns(*transport_, wait);
        return true;
    }
    stop_reason_ = kReasonConnectionClosed;
    return false;
}

bool MainLoop::poll_before_remote_files() {
    transport_->poll(0);
    std::vector<TransportEvent> events = transport_->take_events();
    for (TransportEvent& event : events) handle_event(event);
    return !events.empty();
}

// Until the first timer that is due, so nothing idle wakes the loop; no longer than the short
// wait while the network needs servicing on its own cadence.
std::int64_t MainLoop::wait_before_next_pass(std::int64_t now_ns) const {
    std::int64_t next = pickup_timer_.next_ns(kPickupIntervalNs);
    next = std::min(next, remote_files_timer_.next_ns(kRemoteFilesIntervalNs));
    next = std::min(next, status_timer_.next_ns(kStatusIntervalNs));
    if (lobby_->enabled()) next = std::min(next, clock_control_timer_.next_ns(kClockControlIntervalNs));
    if (!host_) next = std::min(next, diagnostics_timer_.next_ns(kDiagnosticCheckIntervalNs));
    if (host_ && participants_ > 1) {
        const bool clock_fresh = lobby_->enabled() && clock_sleep_.local_fresh(now_ns);
        next = std::min(next, last_snapshot_ns_ + (clock_fresh ? kSnapshotClockIntervalNs : kSnapshotIntervalNs));
    }
    std::int64_t wait = std::max<std::int64_t>(0, next - now_ns);
    if (network_busy()) wait = std::min(wait, kPassWaitNs);
    return wait;
}

bool MainLoop::network_busy() const {
    if (transport_->network_in_flight()) return true;
    if (!pending_avatars_.empty()) return true;
    for (const auto& [player, entry] : remote_poses_) {
        if (player != 1 && entry.forward) return true;
    }
    return false;
}

void MainLoop::shutdown() {
    transport_->close();
    if (port_mapping_) {
        port_mapping_->stop();  // removes the mapping: bounded by the router client's waits
        log_port_mapping_lines();
    }
    if (!host_ && lobby_->enabled()) {
        lobby_->write_empty_assignment();
        write_file(file(names::kRemoteMeteorSites), "");
    }
    if (lobby_->enabled()) write_file(files_.remote_nameplates, "");
    write_file(file(names::kRemotePoses), "");
    write_file(files_.status_json,
               format_stopped_status({role(), stop_reason_, game_exit_code_}));
    log("bridge_stopped reason=" + std::string(stop_reason_));
}

}  // namespace tirramund::bridge
