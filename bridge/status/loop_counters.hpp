#pragma once
// The main loop's counters, reported in status.json in this order.

#include <cstdint>

namespace tirramund::bridge {

struct LoopCounters {
    std::uint64_t sent = 0;                     // own pose handed to the transport
    std::uint64_t received = 0;                 // received pose stored
    std::uint64_t movement_forwarded = 0;       // host forwarded a client's pose
    std::uint64_t snapshots_published = 0;      // host snapshot sent
    std::uint64_t avatar_received = 0;          // received TRB1 blob written to its file
    std::uint64_t avatar_forwarded = 0;         // host forwarded a client's avatar
    std::uint64_t presentation_sent = 0;        // from the presentation relay
    std::uint64_t presentation_received = 0;    // from the presentation relay
    std::uint64_t equipment_conflicts = 0;      // from the presentation relay
    std::uint64_t idle_samples_suppressed = 0;  // new local pose held back as unchanged
    std::uint64_t remote_file_writes = 0;       // remote-poses.tsv written
    std::uint64_t file_write_retries = 0;       // remote-poses.tsv or status.json write failed
};

}  // namespace tirramund::bridge
