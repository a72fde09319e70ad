// The files the loop writes: remote files, clock control, status.json once a second (with the
// host's router mapping).

#include "bridge/loop/main_loop.hpp"

#include <string>
#include <utility>
#include <vector>

#include "bridge/loop/loop_io.hpp"
#include "bridge/port_mapping/port_mapping_worker.hpp"
#include "bridge/status/status_record.hpp"
#include "bridge/transport/session_transport.hpp"
#include "exchange/clock_control.hpp"
#include "exchange/file_names.hpp"
#include "exchange/remote_owners.hpp"

namespace tirramund::bridge {

// The view points at the live pose table and lobby and copies only the flags and the player
// number, so it is built for each use and must not outlive the loop.
RemoteView MainLoop::remote_view() const {
    return RemoteView{host_, transport_->session_established(), transport_->own_player(), &remote_poses_, lobby_};
}

// Called with the full text each time; ChangedFile decides whether the disk is touched. A failed
// write is not remembered as written, so the next call tries again, and each failed try is
// counted.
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

// The host derives the control from the seats and everyone's consent, a client from its own
// connection, world check and seat phase. Both end in one line of text, and write_due decides from
// that text and the time whether it goes to disk.
void MainLoop::write_clock_control(std::int64_t now_ns) {
    const bool established = transport_->session_established();
    exchange::ClockControl control;
    if (host_) {
        const SeatTable seats = lobby_->seats();
        bool became_true = false;
        // The consent check also reports through became_true, which leads to the log line; the
        // consent itself goes on into the host's control.
        const bool consent = clock_sleep_.all_consent(established, seats, now_ns, became_true);
        if (became_true) log("sleep_consent_all");
        control = clock_sleep_.host_control(established, seats, consent);
    } else {
        control = clock_sleep_.client_control(established, lobby_->world_check(), lobby_->phase() == "assigned",
                                              now_ns);
    }
    std::string line = exchange::format_clock_control(control);
    if (!clock_sleep_.write_due(line, now_ns)) return;
    // The line is handed over only after the write succeeded, so a failed write is never recorded
    // as the file's content.
    if (write_file(files_.clock_control, line)) clock_sleep_.written(std::move(line), now_ns);
}

// One view serves both owner and nameplate files, so they describe the same connection state. The
// owners file is written every time, with no members while there is no session; nameplates need
// the lobby and a session.
void MainLoop::write_every_second(std::int64_t now_ns) {
    const RemoteView view = remote_view();
    const std::vector<std::uint32_t> owners = remote_owner_members(view);
    write_file(files_.remote_owners, exchange::format_remote_owners(owners));
    if (lobby_->enabled() && view.established) {
        write_file(files_.remote_nameplates, exchange::format_remote_nameplates(remote_nameplate_entries(view)));
    }
    write_status(now_ns);
    lobby_->write_json();
    // bridge.log cannot report its own failures; its last line's outcome is told here once a second.
    write_failures_->note(exchange::file_names::kBridgeLog, log_->last_error());
}

// Three of the counts are kept by the presentation. They are laid over a copy, so the loop's own
// counters stay untouched.
LoopCounters MainLoop::reported_counters() const {
    LoopCounters counters = counters_;
    const PresentationCounts presentation = presentation_->counts();
    counters.presentation_sent = presentation.presentation_sent;
    counters.presentation_received = presentation.presentation_received;
    counters.equipment_conflicts = presentation.equipment_conflicts;
    return counters;
}

// The rates cover the time since the previous status: each byte total is passed with the total
// stored then and the time between. Without a port mapping worker the mapping field keeps its
// default.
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
    if (port_mapping_) {
        log_port_mapping_lines();
        status.port_mapping = port_mapping_->report();
    }
    if (!write_file(files_.status_json, format_running_status(status))) ++counters_.file_write_retries;
    // These three move on together, and only after the rates were worked out; moved earlier, they
    // would leave no difference to measure. They also move when the write failed, so the next
    // rates cover only their own interval.
    rate_tx_bytes_ = status.transport.tx_udp_bytes;
    rate_rx_bytes_ = status.transport.rx_udp_bytes;
    rate_since_ns_ = now_ns;
}

// The mapping's thread keeps its lines until the loop takes them, so they reach the log in order,
// from this thread only, within a second.
void MainLoop::log_port_mapping_lines() {
    for (const std::string& line : port_mapping_->take_lines()) log(line);
}

}  // namespace tirramund::bridge
