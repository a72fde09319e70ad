#include "bridge/loop/main_loop.hpp"

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bridge/status/client_errors_log.hpp"
#include "bridge/status/diagnostics_text.hpp"
#include "bridge/loop/loop_snapshot.hpp"
#include "bridge/transport/session_transport.hpp"
#include "bridge/status/status_record.hpp"
#include "exchange/bone_snapshot.hpp"
#include "exchange/clock_control.hpp"
#include "exchange/file_names.hpp"
#include "exchange/native_status.hpp"
#include "exchange/remote_owners.hpp"
#include "exchange/run_files.hpp"
#include "platform/clock.hpp"

namespace tirramund::bridge {
namespace names = exchange::file_names;
namespace {

std::string_view as_text(const std::vector<std::uint8_t>& payload) {
    return {reinterpret_cast<const char*>(payload.data()), payload.size()};
}

bool write_file(const std::filesystem::path& path, std::string_view content) {
    return exchange::atomic_replace(path, content, exchange::kBridgeTempSuffix);
}

}  // namespace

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
      clock_(setup.clock),
      watch_(std::move(setup.watch)),
      phase_(host_ ? kPhaseConnected : kPhaseConnecting),
      ever_welcomed_(host_),
      participants_(host_ ? 1 : 0),
      remote_poses_file_(run_dir_ / names::kRemotePoses),
      remote_meteor_file_(run_dir_ / names::kRemoteMeteorSites),
      rate_since_ns_(clock_->now_ns()) {}

int MainLoop::run() {
    while (pass()) {
    }
    shutdown();
    return 0;
}

bool MainLoop::pass() {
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
    if (remote_files_timer_.due(now, kRemoteFilesIntervalNs)) write_remote_files();
    if (lobby_->enabled() && clock_control_timer_.due(now, kClockControlIntervalNs)) write_clock_control(now);
    if (status_timer_.due(now, kStatusIntervalNs)) write_every_second(now);
    return end_of_pass();
}

bool MainLoop::check_stop_request() {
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

void MainLoop::handle_event(TransportEvent& event) {
    switch (event.type) {
        case TransportEventType::welcomed: {
            if (host_) break;
            lobby_->apply_welcome(event.welcome_sequences.command);
            movement_offset_ = event.welcome_sequences.movement;
            avatar_offset_.set_welcome_last(event.welcome_sequences.avatar);
            presentation_->set_welcome_sequence(event.welcome_sequences.presentation);
            phase_ = kPhaseConnected;
            ever_welcomed_ = true;
            log("connected player=" + std::to_string(transport_->own_player()) +
                " session=" + std::to_string(transport_->session_id()));
            break;
        }
        case TransportEventType::joined:
            if (!host_) break;
            if (lobby_->enabled()) lobby_->set_name(event.player, event.text);
            changed_ = true;
            log("joined player=" + std::to_string(event.player));
            presentation_->catch_up(*transport_, *lobby_, event.player);
            break;
        case TransportEventType::left:
            if (!host_) break;
            clock_sleep_.remove_player(event.player);
            pending_avatars_.erase(event.player);
            relay_cadences_.erase(event.player);
            presentation_->remove_player(event.player);
            lobby_->remove_player(event.player);
            remote_poses_.erase(event.player);
            changed_ = true;
            log("left player=" + std::to_string(event.player) + " reason=" + event.text);
            break;
        case TransportEventType::rejected:
        case TransportEventType::disconnected:
            if (host_) break;
            phase_ = event.type == TransportEventType::rejected ? kPhaseRejected : kPhaseDisconnected;
            remote_poses_.clear();
            log(std::string(phase_) + " reason=" + event.text);
            break;
        case TransportEventType::protocol_error:
            log("protocol_error " + event.text);
            break;
        case TransportEventType::connections_dropped:
            log("connections_dropped " + event.text);
            break;
        case TransportEventType::command:
            if (host_) handle_command(event);
            break;
        case TransportEventType::command_result:
            if (host_) break;
            if (diagnostics_.answers(event.sequence)) {
                diagnostics_.answered(as_text(event.payload), clock_->now_ns());
            } else {
                lobby_->handle_result(event.sequence, as_text(event.payload));
            }
            break;
        case TransportEventType::command_expired:
            if (!host_ && diagnostics_.answers(event.sequence)) diagnostics_.expired(clock_->now_ns());
            break;
        case TransportEventType::movement:
            handle_movement(event);
            break;
        case TransportEventType::avatar:
            handle_avatar(event);
            break;
        case TransportEventType::snapshot:
            if (!host_) handle_snapshot(event);
            break;
        case TransportEventType::presentation:
            presentation_->receive(*transport_, *lobby_, event);
            break;
    }
}

void MainLoop::handle_command(const TransportEvent& event) {
    const std::string_view text = as_text(event.payload);
    if (text.starts_with(kDiagnosticCommandPrefix)) {
        const bool logged = append_client_error(run_dir_, platform::unix_seconds(), event.player,
                                                text.substr(kDiagnosticCommandPrefix.size()));
        transport_->complete_command(event.player, event.sequence, logged ? kDiagnosticLogged : kDiagnosticNotLogged);
        return;
    }
    if (lobby_->enabled() && text.starts_with(kSleepCommandPrefix)) {
        const std::string_view result = clock_sleep_.handle_sleep_request(
            event.player, event.member, text.substr(kSleepCommandPrefix.size()),
            lobby_->seat_check(event.player, event.member), clock_->now_ns());
        transport_->complete_command(event.player, event.sequence, result);
        return;
    }
    lobby_->handle_command(*transport_, event.player, event.sequence, event.member, text);
}

void MainLoop::handle_movement(const TransportEvent& event) {
    const std::optional<exchange::PoseLine> pose = exchange::parse_pose_line(as_text(event.payload));
    if (!pose || pose->sequence != event.sequence || pose->member != event.member ||
        event.player == transport_->own_player() || event.player == 0) {
        return;
    }
    if (host_ && !lobby_->seat_check(event.player, pose->member)) return;
    const auto held = remote_poses_.find(event.player);
    if (held != remote_poses_.end() && held->second.pose.sequence >= pose->sequence) return;
    remote_poses_[event.player] = RemotePoseEntry{*pose, host_};
    ++counters_.received;
}

void MainLoop::handle_avatar(TransportEvent& event) {
    const std::optional<exchange::BoneSnapshot> blob = exchange::decode_bone_snapshot(event.payload);
    if (!blob || blob->sequence != event.sequence || blob->member != event.member ||
        event.player == transport_->own_player() || event.player == 0) {
        return;
    }
    if (host_ && !lobby_->seat_check(event.player, blob->member)) return;
    if (write_file(file(names::remote_avatar(blob->member)), as_text(event.payload))) ++counters_.avatar_received;
    if (host_) pending_avatars_[event.player] = std::move(event);
}

void MainLoop::handle_snapshot(const TransportEvent& event) {
    const std::string_view text = as_text(event.payload);
    const std::string world_before = lobby_->bound_world();
    lobby_->apply_snapshot(text);
    if (!world_before.empty() && lobby_->bound_world() != world_before) presentation_->snapshot_world_changed();

    std::optional<SnapshotReading> reading = read_snapshot_text(text, transport_->own_player(), remote_poses_);
    if (!reading) return;
    participants_ = reading->participants;
    remote_poses_ = std::move(reading->poses);
    if (reading->clock) clock_sleep_.take_host_clock(*reading->clock, clock_->now_ns());
    if (lobby_->enabled()) {
        const std::string sites = lobby_->world_check() ? exchange::format_meteor_sites(reading->sites) : std::string();
        remote_meteor_file_.write_if_changed(sites);
    }
}

void MainLoop::client_diagnostics(std::int64_t now_ns) {
    if (diagnostics_timer_.due(now_ns, kDiagnosticCheckIntervalNs)) {
        diagnostics_.check(DiagnosticSources::read(run_dir_), now_ns);
    }
    if (!transport_->session_established()) return;
    const std::optional<std::string> text = diagnostics_.due(now_ns);
    if (!text) return;
    const std::uint64_t sequence = lobby_->next_command_sequence();
    const bool sent = transport_->send_command(sequence, 0, std::string(kDiagnosticCommandPrefix) + *text);
    diagnostics_.sent(sequence, sent, now_ns);
}

void MainLoop::local_pickup(std::int64_t now_ns) {
    lobby_->tick(*transport_, now_ns);
    if (host_ && lobby_->bound_world() != host_world_) {
        host_world_ = lobby_->bound_world();
        presentation_->host_world_changed();
    }
    if (host_ && lobby_->enabled() && !lobby_->bound_world().empty() &&
        meteor_timer_.due(now_ns, kMeteorPickupIntervalNs)) {
        pick_up_meteor_sites(now_ns);
    }
    if (lobby_->enabled()) pick_up_clock(now_ns);
    pick_up_native_activity(now_ns);
    presentation_->send_pass(*transport_, *lobby_);
    pick_up_avatar();
    pick_up_pose(now_ns);
}

void MainLoop::pick_up_meteor_sites(std::int64_t) {
    const std::string world = lobby_->bound_world();
    if (world != meteor_world_) {
        meteor_sites_.clear();
        meteor_world_ = world;
    }
    const exchange::MeteorSites read =
        exchange::parse_meteor_sites(exchange::read_whole_file(files_.local_meteor_sites));
    for (const auto& [id, state] : read) {
        const auto held = meteor_sites_.find(id);
        if (held != meteor_sites_.end() && held->second == state) continue;
        if (held == meteor_sites_.end() && meteor_sites_.size() >= exchange::kMeteorSitesMaxCount) continue;
        meteor_sites_[id] = state;
        changed_ = true;
    }
}

void MainLoop::pick_up_clock(std::int64_t now_ns) {
    if (host_) clock_sleep_.seats_seen(lobby_->seats());
    const std::string raw = exchange::read_whole_file(files_.local_clock);
    if (const std::optional<exchange::ClockLine> line = exchange::parse_clock_line(raw)) {
        if (clock_sleep_.take_local(*line, raw, host_, now_ns, last_snapshot_ns_)) changed_ = true;
    }
    if (host_ || !transport_->session_established()) return;
    const std::optional<StoredClock>& local = clock_sleep_.local();
    if (!local || !lobby_->seat_check(transport_->own_player(), local->line.member)) return;
    const std::optional<std::string> request = clock_sleep_.sleep_request_due(now_ns);
    if (!request) return;
    if (transport_->send_command(lobby_->next_command_sequence(), local->line.member, *request)) {
        clock_sleep_.sleep_request_sent(now_ns);
    }
}

void MainLoop::pick_up_native_activity(std::int64_t now_ns) {
    const std::string status = exchange::read_whole_file(files_.native_status);
    if (!status.empty()) {
        native_seen_ns_ = now_ns;
        native_active_ = exchange::native_status_is_active(status);
    } else if (!native_seen_ns_ || now_ns - *native_seen_ns_ > kNativeQuietNs) {
        native_active_ = false;
    }
    presentation_->set_native_active(native_active_);
}

void MainLoop::pick_up_avatar() {
    // The offset is fixed at the first send, so nothing is tried before the welcome gave its values.
    if (!transport_->session_established()) return;
    const std::string raw = exchange::read_whole_file(files_.local_avatar);
    if (raw.empty()) return;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    const std::optional<exchange::BoneSnapshot> blob = exchange::decode_bone_snapshot(bytes);
    if (!blob || blob->sequence <= last_sent_avatar_sequence_) return;
    if (!lobby_->seat_check(transport_->own_player(), blob->member)) return;
    const std::uint64_t shifted = avatar_offset_.shift(blob->sequence);
    const exchange::Bytes resequenced = exchange::resequence_bone_snapshot(bytes, shifted);
    if (resequenced.empty()) return;
    if (transport_->send_avatar(shifted, blob->member, resequenced, transport_->own_player(),
                                pickup_timer_.slot_ns())) {
        last_sent_avatar_sequence_ = blob->sequence;
    }
}

void MainLoop::pick_up_pose(std::int64_t now_ns) {
    const std::optional<exchange::PoseLine> pose =
        exchange::parse_pose_line(exchange::read_whole_file(files_.local_pose));
    if (!pose) return;
    bool idle = false;
    if (local_pose_.take(*pose, now_ns, idle) && idle) ++counters_.idle_samples_suppressed;
}

void MainLoop::send_own_pose(std::int64_t now_ns) {
    if (!transport_->session_established()) return;
    const std::optional<exchange::PoseLine>& latest = local_pose_.latest();
    if (!latest || !lobby_->seat_check(transport_->own_player(), latest->member)) return;
    if (!local_pose_.send_due(now_ns)) return;
    exchange::PoseLine copy = *latest;
    copy.sequence += movement_offset_;
    const std::string payload = exchange::format_pose_line(copy, exchange::kBridgePoseDigits);
    if (payload.empty()) return;
    // Gated on the pickup's slot: the gate then keeps the pickup's cadence instead of refusing a
    // pose picked up on time after one picked up a few milliseconds late.
    if (!transport_->send_movement(copy.sequence, copy.member, payload, transport_->own_player(), true,
                                   pickup_timer_.slot_ns())) {
        return;
    }
    local_pose_.mark_sent(now_ns);
    ++counters_.sent;
    if (host_) remote_poses_[1] = RemotePoseEntry{copy, false};
}

void MainLoop::host_relay(std::int64_t now_ns) {
    for (auto it = pending_avatars_.begin(); it != pending_avatars_.end();) {
        const TransportEvent& avatar = it->second;
        if (!lobby_->seat_check(it->first, avatar.member)) {
            it = pending_avatars_.erase(it);
            continue;
        }
        // Due on the sender's cadence, like the own avatar on the pickup's slots.
        const std::optional<std::int64_t> due = relay_cadences_[it->first].avatar.take(now_ns);
        if (due && transport_->send_avatar(avatar.sequence, avatar.member, avatar.payload, it->first, *due)) {
            ++counters_.avatar_forwarded;
            it = pending_avatars_.erase(it);
        } else {
            ++it;
        }
    }
    if (lobby_->enabled()) {
        std::erase_if(remote_poses_, [&](const auto& entry) {
            return !lobby_->seat_check(entry.first, entry.second.pose.member);
        });
        presentation_->prune_by_seat_check(*lobby_);
        if (lobby_->take_changed()) changed_ = true;
    }
    participants_ = transport_->participants();
    for (auto& [player, entry] : remote_poses_) {
        if (player == 1 || !entry.forward) continue;
        const std::optional<std::int64_t> due = relay_cadences_[player].movement.take(now_ns);
        if (!due) continue;
        const std::string payload = exchange::format_pose_line(entry.pose, exchange::kBridgePoseDigits);
        if (transport_->send_movement(entry.pose.sequence, entry.pose.member, payload, player, false, *due)) {
            entry.forward = false;
            ++counters_.movement_forwarded;
        }
    }
    publish_snapshot(now_ns);
}

void MainLoop::publish_snapshot(std::int64_t now_ns) {
    const bool clock_fresh = lobby_->enabled() && clock_sleep_.local_fresh(now_ns);
    const std::int64_t interval = clock_fresh ? kSnapshotClockIntervalNs : kSnapshotIntervalNs;
    if (!changed_ && now_ns - last_snapshot_ns_ < interval) return;
    // Nobody to tell: the next joiner sets the changed flag and gets a fresh one at once.
    if (participants_ <= 1) return;
    std::string lobby_lines;
    if (lobby_->enabled()) lobby_->write_snapshot(lobby_lines);
    SnapshotParts parts;
    parts.participants = participants_;
    parts.poses = &remote_poses_;
    parts.lobby_lines = lobby_lines;
    parts.sites = &meteor_sites_;
    if (clock_fresh) parts.clock = &clock_sleep_.local()->line;
    if (transport_->send_snapshot(++snapshot_sequence_, build_snapshot_text(parts), 0)) {
        ++counters_.snapshots_published;
    }
    last_snapshot_ns_ = now_ns;
}

RemoteView MainLoop::remote_view() const {
    return RemoteView{host_, transport_->session_established(), transport_->own_player(), &remote_poses_, lobby_};
}

void MainLoop::write_remote_files() {
    presentation_->write_files();
    switch (remote_poses_file_.write_if_changed(remote_poses_text(remote_view()))) {
        case ChangedFile::Result::written:
            ++counters_.remote_file_writes;
            break;
        case ChangedFile::Result::failed:
            ++counters_.file_write_retries;
            break;
        case ChangedFile::Result::unchanged:
            break;
    }
}

void MainLoop::write_clock_control(std::int64_t now_ns) {
    const bool established = transport_->session_established();
    exchange::ClockControl control;
    if (host_) {
        const SeatTable seats = lobby_->seats();
        bool became_true = false;
        const bool consent = clock_sleep_.all_consent(established, seats, now_ns, became_true);
        if (became_true) log("sleep_consent_all");
        control = clock_sleep_.host_control(established, seats, consent);
    } else {
        control = clock_sleep_.client_control(established, lobby_->world_check(), lobby_->phase() == "assigned",
                                              now_ns);
    }
    std::string line = exchange::format_clock_control(control);
    if (!clock_sleep_.write_due(line, now_ns)) return;
    if (write_file(files_.clock_control, line)) clock_sleep_.written(std::move(line), now_ns);
}

void MainLoop::write_every_second(std::int64_t now_ns) {
    const RemoteView view = remote_view();
    const std::vector<std::uint32_t> owners = remote_owner_members(view);
    write_file(files_.remote_owners, exchange::format_remote_owners(owners));
    if (lobby_->enabled() && view.established) {
        write_file(files_.remote_nameplates, exchange::format_remote_nameplates(remote_nameplate_entries(view)));
    }
    write_status(now_ns);
    lobby_->write_json();
}

LoopCounters MainLoop::reported_counters() const {
    LoopCounters counters = counters_;
    const PresentationCounts presentation = presentation_->counts();
    counters.presentation_sent = presentation.presentation_sent;
    counters.presentation_received = presentation.presentation_received;
    counters.equipment_conflicts = presentation.equipment_conflicts;
    return counters;
}

void MainLoop::write_status(std::int64_t now_ns) {
    RunningStatus status;
    status.role = role();
    status.phase = phase_;
    status.connected = transport_->session_established();
    status.session = transport_->session_id();
    status.player = transport_->own_player();
    status.participants = participants_;
    status.counters = reported_counters();
    status.transport = transport_->statistics();
    status.tx_bytes_per_second = bytes_per_second(status.transport.tx_udp_bytes, rate_tx_bytes_, now_ns - rate_since_ns_);
    status.rx_bytes_per_second = bytes_per_second(status.transport.rx_udp_bytes, rate_rx_bytes_, now_ns - rate_since_ns_);
    if (!write_file(files_.status_json, format_running_status(status))) ++counters_.file_write_retries;
    rate_tx_bytes_ = status.transport.tx_udp_bytes;
    rate_rx_bytes_ = status.transport.rx_udp_bytes;
    rate_since_ns_ = now_ns;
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
        clock_->sleep_ns(kPassSleepNs);
        return true;
    }
    stop_reason_ = kReasonConnectionClosed;
    return false;
}

void MainLoop::shutdown() {
    transport_->close();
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
