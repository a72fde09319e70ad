#pragma once
// The host's table of one client's commands, ordered by command sequence. A command stays here
// after it is answered, with its result, so a client that resends it (after a lost answer or a
// reconnection) gets the same answer again instead of a second execution.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace tirramund::bridge {

inline constexpr std::size_t kUnfinishedCommandsLimit = 64;      // per client
inline constexpr std::size_t kStoredCommandsLimit = 4096;        // entries kept per client
inline constexpr std::uint64_t kStoredResultBytesLimit = 8388608;  // result bytes kept per client

struct CommandEntry {
    std::uint64_t sequence = 0;
    bool done = false;
    std::vector<std::uint8_t> result;
};

enum class CommandReceipt {
    fresh,           // a new command: entry added, hand it to the main loop
    resend_result,   // already answered: send the stored result again
    still_pending,   // known, not answered yet: nothing to do
    expired,         // at or below the last sequence and no longer held: answer command_expired
    backpressure,    // a new command but too many unfinished (or the event queue is full)
};

class PendingCommands {
public:
    // Classifies a received command (sequence nonzero). A fresh command is entered unless
    // refused for backpressure, when nothing changes.
    CommandReceipt receive(std::uint64_t sequence, bool event_queue_nearly_full);

    // Marks an unfinished entry done with its result, then prunes the oldest done entries while
    // more than 4096 entries or 8 MiB of results are held. False (nothing changed) when the
    // sequence is not held or already done.
    bool complete(std::uint64_t sequence, std::span<const std::uint8_t> result);

    // The stored entry, or nullptr.
    const CommandEntry* find(std::uint64_t sequence) const;

    std::uint64_t last_sequence() const { return last_sequence_; }
    std::uint64_t unfinished() const { return unfinished_; }
    std::uint64_t stored_result_bytes() const { return result_bytes_; }
    std::size_t size() const { return entries_.size(); }

private:
    void prune();

    std::map<std::uint64_t, CommandEntry> entries_;
    std::uint64_t last_sequence_ = 0;
    std::uint64_t result_bytes_ = 0;
    std::uint64_t unfinished_ = 0;
};

}  // namespace tirramund::bridge
