/*
 * Admits commands in rising sequence order: receive() adds an entry, complete() fills it in and
 * then prunes, and unfinished_ and result_bytes_ must change in step with the map.
 */
#include "bridge/transport/pending_commands.hpp"

namespace tirramund::bridge {

CommandReceipt PendingCommands::receive(std::uint64_t sequence, bool event_queue_nearly_full) {
    // Looked up before the comparison below, because a held sequence is never above last_sequence_
    // and would otherwise come back as expired instead of resend_result.
    if (const auto found = entries_.find(sequence); found != entries_.end())
        return found->second.done ? CommandReceipt::resend_result : CommandReceipt::still_pending;
    if (sequence <= last_sequence_) return CommandReceipt::expired;
    if (unfinished_ >= kUnfinishedCommandsLimit || event_queue_nearly_full) return CommandReceipt::backpressure;
    entries_.emplace(sequence, CommandEntry{sequence, false, {}});
    last_sequence_ = sequence;
    ++unfinished_;
    return CommandReceipt::fresh;
}

bool PendingCommands::complete(std::uint64_t sequence, std::span<const std::uint8_t> result) {
    const auto found = entries_.find(sequence);
    if (found == entries_.end() || found->second.done) return false;
    found->second.done = true;
    found->second.result.assign(result.begin(), result.end());
    result_bytes_ += result.size();
    --unfinished_;
    prune();
    return true;
}

const CommandEntry* PendingCommands::find(std::uint64_t sequence) const {
    const auto found = entries_.find(sequence);
    return found == entries_.end() ? nullptr : &found->second;
}

void PendingCommands::prune() {
    // The map is sorted by sequence, so one forward pass is enough. Unfinished entries are
    // skipped, and a single result over 8 MiB evicts itself along with every older done entry.
    auto oldest_done = entries_.begin();
    while (entries_.size() > kStoredCommandsLimit || result_bytes_ > kStoredResultBytesLimit) {
        while (oldest_done != entries_.end() && !oldest_done->second.done) ++oldest_done;
        if (oldest_done == entries_.end()) return;
        result_bytes_ -= oldest_done->second.result.size();
        oldest_done = entries_.erase(oldest_done);
    }
}

}  // namespace tirramund::bridge
