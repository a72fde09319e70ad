#pragma once
// What the game thread and the file worker hand each other, guarded by the status mutex.
// The mutex is held only while copying into or out of these fields: never during file access or
// game calls, so the game thread waits at most for a copy.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "exchange/bone_snapshot.hpp"
#include "exchange/bot_resources.hpp"
#include "exchange/byte_io.hpp"
#include "exchange/clock_control.hpp"
#include "exchange/meteor_sites.hpp"
#include "exchange/presentation_event.hpp"
#include "exchange/record_stream.hpp"
#include "exchange/remote_nameplates.hpp"
#include "exchange/remote_poses.hpp"
#include "exchange/test_command.hpp"
#include "native/presentation/presentation_channel.hpp"

namespace tirramund::native {

// Pending lists the worker appends to are kept to the newest records of one full file: each read
// carries the writer's whole table, so older records beyond that are superseded, and a game thread
// that is not running (or not taking them) cannot make them grow without bound.
inline constexpr std::size_t kReceivedAnimalStatesLimit = exchange::kRemoteAnimalStatesMaxRecords;
inline constexpr std::size_t kReceivedRetiredItemsLimit = exchange::kRetiredItemsMaxRecords;

struct SharedState {
    // The status mutex.
    std::mutex mutex;

    // --- Written by the game thread (and native start), read by the worker. ---
    std::filesystem::path run_directory;  // empty until a start stored one
    std::string status_text;              // the adapter's status text; empty before the first start
    std::string local_pose_text;          // the pose line for local-pose.tsv
    std::string clan_roster_text;         // the clan records text for clan-roster.tsv
    exchange::Bytes local_avatar_blob;    // the latest encoded TRB1 blob
    std::string local_clock_text;         // the clock line for local-clock.tsv
    std::string local_meteor_text;        // the meteor-site list for local-meteor-sites.tsv
    // Local presentation events not yet acknowledged by the bridge, oldest first, each already
    // encoded (at most kOutgoingEventLimit events and kOutgoingByteLimit bytes, presentation_channel.hpp).
    std::deque<QueuedEvent> outgoing_events;
    // Lines waiting for presentation.log, each with its line end.
    std::vector<std::string> presentation_log_queue;

    // --- Written by the worker, read by the game thread. ---
    std::vector<exchange::RemotePose> remote_poses;  // at most exchange::kRemotePosesMaxEntries
    exchange::Nameplates nameplates;
    exchange::MeteorSites remote_meteor_sites;
    std::map<std::uint32_t, exchange::BoneSnapshot> remote_avatars;
    std::set<std::uint32_t> remote_owners;  // replaced only when the file was valid
    bool remote_owners_valid = false;       // set every cycle
    exchange::TestCommand test_command;     // id 0 when there is none
    std::uint32_t assigned_member = 0;      // 0 when missing or unreadable
    exchange::ClockControl clock_control;   // all zero when stale or invalid
    std::vector<std::uint32_t> bots;
    std::vector<exchange::BotResource> bot_resources;
    std::vector<exchange::PresentationEvent> received_presentation;   // replaced every cycle, at most 256
    std::vector<exchange::PresentationEvent> received_animal_states;  // appended per file read
    std::uint64_t animal_snapshot_count = 0;                          // grows by one per file read
    std::vector<exchange::PresentationEvent> received_retired_items;  // appended; taken by the game thread

    // Grows by one each time the buffers are cleared (every native start), so the worker knows that
    // what it published before belongs to an earlier run, and a title login queued before knows
    // that the run going on is not its own.
    std::uint64_t buffers_generation = 0;

    // Empties everything the two sides exchange except the run directory and the status text
    // (native start clears the buffers, then sets those two itself). Call with the mutex held.
    void clear_buffers();
};

}  // namespace tirramund::native
