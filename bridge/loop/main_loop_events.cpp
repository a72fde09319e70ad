// What each transport event does to the loop: commands, poses, avatars, snapshots and the
// client's diagnostics.

#include "bridge/loop/main_loop.hpp"

#include <string>
#include <utility>

#include "bridge/loop/loop_io.hpp"
#include "bridge/loop/loop_snapshot.hpp"
#include "bridge/status/client_errors_log.hpp"
#include "bridge/status/diagnostics_text.hpp"
#include "bridge/transport/session_transport.hpp"
#include "exchange/bone_snapshot.hpp"
#include "exchange/file_names.hpp"
#include "platform/clock.hpp"

namespace tirramund::bridge {
namespace names = exchange::file_names;

// Most cases act for one role only and leave at once for the other. pass() calls this for the
// events of both its polls, so a pose that arrives in the second poll is forwarded by host_relay
// on the next pass, which then starts without a wait. The event is not const because handle_avatar
// may move it away, so nothing may read it after that call.
void MainLoop::handle_event(TransportEvent& event) {
    switch (event.type) {
        case TransportEventType::welcomed: {
            if (host_) break;
            lobby_->apply_welcome(event.welcome_sequences.command);
            movement_offset_ = event.welcome_sequences.movement;
            avatar_offset_.set_welcome_last(event.welcome_sequences.avatar);
            presentation_->set_welcome_sequence(event.welcome_sequences.presentation);
            phase_ = kPhaseConnected;
            // From here on end_of_pass takes a missing session as a closed connection and leaves
            // the loop; before the first welcome it keeps passing while the connection is being
            // made.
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
            if (!event.sequences_restarted.empty())
                log("sequences_restarted player=" + std::to_string(event.player) + " streams=" + event.sequences_restarted);
            presentation_->catch_up(*transport_, *lobby_, event.player);
            break;
        case TransportEventType::left:
            if (!host_) break;
            clock_sleep_.remove_player(event.player);
            pending_avatars_.erase(event.player);
            relay_cadences_.erase(event.player);
            presentation_->remove_player(event.player);
            lobby_->remove_player(event.player);
            // Without this, a later player with the same number would be held to the old pose's
            // sequence: handle_movement drops whatever does not exceed the stored one.
            remote_poses_.erase(event.player);
            changed_ = true;
            log("left player=" + std::to_string(event.player) + " reason=" + event.text);
            break;
        case TransportEventType::rejected:
        case TransportEventType::disconnected:
            if (host_) break;
            // The host's disconnect follows its reject; when both arrive in one poll the stop is
            // still the rejection.
            if (event.type == TransportEventType::rejected || phase_ != kPhaseRejected) {
                // This only records the outcome. The rest of the pass still runs, and end_of_pass
                // then leaves the loop. After a reject followed by a disconnect, phase_ stays
                // rejected although the second log line says disconnected.
                phase_ = event.type == TransportEventType::rejected ? kPhaseRejected : kPhaseDisconnected;
            }
            remote_poses_.clear();
            log(std::string(event.type == TransportEventType::rejected ? kPhaseRejected : kPhaseDisconnected) +
                " reason=" + event.text);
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
            // Diagnostics and lobby commands draw their sequences from the same lobby counter, so
            // the sequence alone tells whose answer this is.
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

// The prefix picks the handler. Diagnostics are taken with the lobby on or off, sleep requests
// only with it on, and all other text goes to the lobby. The first two answer the command here, so
// they must return before the lobby sees it.
void MainLoop::handle_command(const TransportEvent& event) {
    const std::string_view text = as_text(event.payload);
    if (text.starts_with(kDiagnosticCommandPrefix)) {
        platform::FileError error = platform::FileError::none;
        const bool logged = append_client_error(run_dir_, platform::unix_seconds(), event.player,
                                                text.substr(kDiagnosticCommandPrefix.size()), error);
        // A text the filter refused says nothing about the file.
        if (logged || error != platform::FileError::none) write_failures_->note(names::kClientErrorsLog, error);
        // A refusal is answered too: a client in report_game_exit stops waiting on any result for
        // its sequence, whatever the text says.
        transport_->complete_command(event.player, event.sequence, logged ? kDiagnosticLogged : kDiagnosticNotLogged);
        return;
    }
    if (lobby_->enabled() && text.starts_with(kSleepCommandPrefix)) {
        // The seat check's outcome is passed in instead of ending the command here, so the sender
        // gets a result either way.
        const std::string_view result = clock_sleep_.handle_sleep_request(
            event.player, event.member, text.substr(kSleepCommandPrefix.size()),
            lobby_->seat_check(event.player, event.member), clock_->now_ns());
        transport_->complete_command(event.player, event.sequence, result);
        return;
    }
    lobby_->handle_command(*transport_, event.player, event.sequence, event.member, text);
}

// Stores a player's newest pose. The text must repeat the sequence and member the event carries; a
// mismatch, the own player or player 0 is dropped without a log line.
void MainLoop::handle_movement(const TransportEvent& event) {
    const std::optional<exchange::PoseLine> pose = exchange::parse_pose_line(as_text(event.payload));
    if (!pose || pose->sequence != event.sequence || pose->member != event.member ||
        event.player == transport_->own_player() || event.player == 0) {
        return;
    }
    if (host_ && !lobby_->seat_check(event.player, pose->member)) return;
    const auto held = remote_poses_.find(event.player);
    // Sequences must rise: with 12 held, 11 and 12 are dropped and 13 replaces it. On a client the
    // held pose may also have come from a snapshot.
    if (held != remote_poses_.end() && held->second.pose.sequence >= pose->sequence) return;
    // On the host the entry is marked for forwarding. A newer pose overwrites one still waiting
    // for its slot, so only the latest goes out.
    remote_poses_[event.player] = RemotePoseEntry{*pose, host_};
    ++counters_.received;
}

// Decoding serves only to check the blob against the event; the file and the forward both use the
// payload as received.
void MainLoop::handle_avatar(TransportEvent& event) {
    const std::optional<exchange::BoneSnapshot> blob = exchange::decode_bone_snapshot(event.payload);
    if (!blob || blob->sequence != event.sequence || blob->member != event.member ||
        event.player == transport_->own_player() || event.player == 0) {
        return;
    }
    if (host_ && !lobby_->seat_check(event.player, blob->member)) return;
    // The write must come before the move below, which takes the payload away. A failed write only
    // leaves the counter alone; the host still forwards the avatar.
    if (write_file(file(names::remote_avatar(blob->member)), as_text(event.payload))) ++counters_.avatar_received;
    // One avatar waits per player, and a newer one replaces it.
    if (host_) pending_avatars_[event.player] = std::move(event);
}

// The lobby applies the text first, whatever read_snapshot_text makes of it afterwards. A text
// announcing 5 players, for example, still reaches the lobby but leaves poses, clock and meteor
// sites as they were.
void MainLoop::handle_snapshot(const TransportEvent& event) {
    const std::string_view text = as_text(event.payload);
    const std::string world_before = lobby_->bound_world();
    lobby_->apply_snapshot(text);
    // Going from no world to a first one does not count as a change.
    if (!world_before.empty() && lobby_->bound_world() != world_before) presentation_->snapshot_world_changed();

    std::optional<SnapshotReading> reading = read_snapshot_text(text, transport_->own_player(), remote_poses_);
    if (!reading) return;
    participants_ = reading->participants;
    // The whole table can be replaced because read_snapshot_text was given the current one and has
    // already kept the newer pose of each other player.
    remote_poses_ = std::move(reading->poses);
    if (reading->clock) clock_sleep_.take_host_clock(*reading->clock, clock_->now_ns());
    if (lobby_->enabled()) {
        // When the world check fails the text is empty, which clears sites written earlier instead
        // of leaving them in the file.
        const std::string sites = lobby_->world_check() ? exchange::format_meteor_sites(reading->sites) : std::string();
        remote_meteor_file_.write_if_changed(sites);
    }
}

// Checks run on their own timer even without a session; sending waits until one is established.
void MainLoop::client_diagnostics(std::int64_t now_ns) {
    if (diagnostics_timer_.due(now_ns, kDiagnosticCheckIntervalNs)) {
        diagnostics_.check(
            DiagnosticSources::read([this](std::string_view name) { return run_files_.read(name); }), now_ns);
    }
    if (!transport_->session_established()) return;
    const std::optional<std::string> text = diagnostics_.due(now_ns);
    if (!text) return;
    const std::uint64_t sequence = lobby_->next_command_sequence();
    const bool sent = transport_->send_command(sequence, 0, std::string(kDiagnosticCommandPrefix) + *text);
    // Reported even when the send failed. The sequence is what handle_event later matches against
    // results and expiries.
    diagnostics_.sent(sequence, sent, now_ns);
}

}  // namespace tirramund::bridge
