#pragma once
// A client's diagnostics: what its run directory says about trouble on this machine, queued as
// short texts and sent one at a time to the host until the host confirms it logged each.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tirramund::bridge {

inline constexpr std::size_t kDiagnosticQueueLimit = 32;
inline constexpr std::int64_t kDiagnosticCheckIntervalNs = 100'000'000;
inline constexpr std::int64_t kDiagnosticRetryDelayNs = 2'000'000'000;
inline constexpr std::int64_t kNativeStallNs = 10'000'000'000;

// The three files the checks look at, as read this time (empty when missing).
struct DiagnosticSources {
    std::string native_status;
    std::string bootstrap_status;
    std::string launcher_error;

    // Each of the three files as `read_file` gives it by its name in the run directory.
    static DiagnosticSources read(const std::function<std::string(std::string_view)>& read_file);
};

class ClientDiagnostics {
public:
    // Queues a text; false when 32 are queued or the text fails the filter.
    bool queue(std::string text);

    // The checks of one 100 ms round, in order: native status and stall, presentation faults,
    // native error, bootstrap, launcher.
    void check(const DiagnosticSources& sources, std::int64_t now_ns);

    // The oldest text when one may be sent now (nothing pending, queue non-empty, delay over).
    std::optional<std::string> due(std::int64_t now_ns) const;
    // Result of handing the due text to the transport under `sequence`.
    void sent(std::uint64_t sequence, bool ok, std::int64_t now_ns);

    bool answers(std::uint64_t sequence) const { return pending_ != 0 && sequence == pending_; }
    // The host's command_result for the pending sequence.
    void answered(std::string_view result, std::int64_t now_ns);
    // The host no longer knows the pending command.
    void expired(std::int64_t now_ns);

    const std::deque<std::string>& queued() const { return queue_; }
    std::uint64_t pending() const { return pending_; }

private:
    void check_native_status(std::string_view text, std::int64_t now_ns);
    void check_faults(std::string_view text);
    void check_native_error(std::string_view text);
    void check_bootstrap(std::string_view text);
    void check_launcher(std::string_view text);

    std::deque<std::string> queue_;
    std::string last_status_;
    std::int64_t status_changed_ns_ = 0;
    bool stall_reported_ = false;
    std::string last_faults_;
    std::string last_error_;
    std::string last_bootstrap_;
    std::string last_launcher_;
    std::uint64_t pending_ = 0;
    std::int64_t next_send_ns_ = 0;
};

}  // namespace tirramund::bridge
