/*
 * Turns changes in three status texts into short diagnostics and steps them through delivery one
 * at a time. A check marks trouble as reported only when its text got into the queue, so a full
 * queue means another try next round. due offers the front text, sent marks it pending, and
 * answered or expired ends the wait. pending_ and next_send_ns_ together hold due back.
 */
#include "bridge/status/diagnostics_client.hpp"

#include <algorithm>
#include <utility>

#include "bridge/status/diagnostics_text.hpp"
#include "exchange/file_names.hpp"
#include "exchange/native_status.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::string_view kNoFaults = "presentation_faults=0";
constexpr std::string_view kBootstrapDetail = "\"detail\"";

}  // namespace

DiagnosticSources DiagnosticSources::read(const std::function<std::string(std::string_view)>& read_file) {
    return {read_file(exchange::file_names::kNativeStatus), read_file(exchange::file_names::kBootstrapStatus),
            read_file(exchange::file_names::kLauncherError)};
}

bool ClientDiagnostics::queue(std::string text) {
    if (queue_.size() >= kDiagnosticQueueLimit || !is_diagnostic_text(text)) return false;
    queue_.push_back(std::move(text));
    return true;
}

void ClientDiagnostics::check(const DiagnosticSources& sources, std::int64_t now_ns) {
    check_native_status(sources.native_status, now_ns);
    check_faults(sources.native_status);
    check_native_error(sources.native_status);
    check_bootstrap(sources.bootstrap_status);
    check_launcher(sources.launcher_error);
}

void ClientDiagnostics::check_native_status(std::string_view text, std::int64_t now_ns) {
    // An empty read is not a change: the last status and its time stay, so the stall clock runs
    // on.
    if (!text.empty() && text != last_status_) {
        last_status_ = text;
        status_changed_ns_ = now_ns;
        stall_reported_ = false;
    }
    // A status last changed at 5 s is reported once now passes 15 s, and not again until it
    // changes.
    if (exchange::native_status_is_active(last_status_) && now_ns - status_changed_ns_ > kNativeStallNs &&
        !stall_reported_) {
        if (queue("game_tick_stalled collect_engine_report")) stall_reported_ = true;
    }
}

void ClientDiagnostics::check_faults(std::string_view text) {
    std::optional<exchange::PresentationFaultReport> faults = exchange::presentation_fault_report(text);
    if (!faults || faults->faults_line == kNoFaults || faults->faults_line == last_faults_) return;
    if (queue(std::move(faults->report))) last_faults_ = std::move(faults->faults_line);
}

void ClientDiagnostics::check_native_error(std::string_view text) {
    const std::string_view first_line = exchange::native_status_error_line(text);
    // Forgetting the error here lets the same one be reported again if it returns.
    if (first_line.empty()) {
        last_error_.clear();
        return;
    }
    if (first_line == last_error_) return;
    // A line the filter refuses goes out as a fixed word, but the raw line is remembered so that
    // it is reported once.
    const bool queued = is_diagnostic_text(first_line) ? queue(std::string(first_line))
                                                       : queue("native_error_filtered");
    if (queued) last_error_ = first_line;
}

void ClientDiagnostics::check_bootstrap(std::string_view text) {
    if (text.find(kBootstrapDetail) == std::string_view::npos) {
        last_bootstrap_.clear();
        return;
    }
    if (text != last_bootstrap_ && queue("bootstrap_failed")) last_bootstrap_ = text;
}

void ClientDiagnostics::check_launcher(std::string_view text) {
    if (!text.empty() && text != last_launcher_ && queue("launcher_operation_failed")) last_launcher_ = text;
}

std::optional<std::string> ClientDiagnostics::due(std::int64_t now_ns) const {
    // 0 in pending_ means nothing is pending, so real sequences must not be 0.
    if (pending_ != 0 || queue_.empty() || now_ns < next_send_ns_) return std::nullopt;
    return queue_.front();
}

void ClientDiagnostics::sent(std::uint64_t sequence, bool ok, std::int64_t now_ns) {
    if (ok) {
        pending_ = sequence;
    } else {
        next_send_ns_ = now_ns + kDiagnosticRetryDelayNs;
    }
}

void ClientDiagnostics::answered(std::string_view result, std::int64_t now_ns) {
    pending_ = 0;
    // Only the host's confirmation removes the text; after any other result the same one is due
    // again 2 s later.
    if (result == kDiagnosticLogged) {
        if (!queue_.empty()) queue_.pop_front();
        next_send_ns_ = now_ns;
    } else {
        next_send_ns_ = now_ns + kDiagnosticRetryDelayNs;
    }
}

void ClientDiagnostics::expired(std::int64_t now_ns) {
    pending_ = 0;
    next_send_ns_ = now_ns + kDiagnosticRetryDelayNs;
}

}  // namespace tirramund::bridge
