#pragma once
// The module's state is three objects, each with its own rule of who touches it:
//   - ModuleState (below): once per process, created at load and never freed. Its flags are atomic
//     because the exports, the tick and the worker read them on different threads; the rest is
//     written by the exports under the control mutex while the running flag is clear.
//   - SharedState (shared_state.hpp): what the game thread and the file worker hand each other,
//     touched only under the status mutex, held only while copying.
//   - AdapterSession (adapter_session.hpp): one run's adapter state, created afresh by each native
//     start and touched only by the game thread while the running flag is set.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "native/session/adapter_session.hpp"
#include "native/identity/image_identity.hpp"
#include "native/worker/shared_state.hpp"

namespace tirramund::native {

// A title login handed from tirramund_title_login to the next game-thread tick. It belongs to the
// title state it was queued in, which a start commit ends: generation is the shared buffers'
// generation (advanced by every start) at the moment it was queued.
struct QueuedTitleLogin {
    std::uintptr_t widget = 0;
    GameImage image;
    std::uint64_t generation = 0;
};

struct ModuleState {
    // Serialises native start, spectator start and title login, which the scripts may call from
    // several threads at once; the game thread never takes it.
    std::mutex control_mutex;

    // Committed by a start or a title login while the running flag is clear (the queued title login
    // carries its own copy to the game thread).
    GameImage image;

    // The session of the current or last run; null before the first start. Native start replaces it
    // while the running flag is clear; the game thread reads it only through running_session().
    std::unique_ptr<AdapterSession> session;

    std::atomic<bool> running{false};
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> worker_started{false};
    bool hooks_installed = false;  // set once, under the control mutex

    // The last presentation event sequence: zero at load and never reset, so one sender's sequences
    // grow across stops and starts. Game thread only (every event is published there).
    EventSequence event_sequence;

    // The last local pose line sequence: zero at load and never reset. The bridge takes a pose only
    // when its sequence is above the last one it read, so a run started after another (a new save, a
    // restart after an error) must go on above the last run's poses. Game thread only.
    std::uint64_t pose_sequence = 0;

    // Handed from tirramund_title_login to the next game-thread tick, consumed exactly once: the
    // export exchanges in a new record (freeing one the tick never took), the tick exchanges in null
    // and owns what it took.
    std::atomic<QueuedTitleLogin*> queued_title_login{nullptr};
};

ModuleState& module_state();
SharedState& shared_state();

// Game thread: the session while the running flag is set, else null. Only the game thread clears the
// flag, so the session stays valid until the caller itself ends the run.
AdapterSession* running_session();

// Replaces the status text whole under the status mutex.
void publish_status(std::string text);

// The shared buffers' generation, read under the status mutex.
std::uint64_t buffers_generation();

// Replaces the status text whole, but only while no start has committed since that generation of
// the shared buffers: what a title login reports never lands on a run started meanwhile. Returns
// whether it did.
bool publish_status_for(std::uint64_t generation, std::string text);

// A copy of the status text taken under the status mutex.
std::string status_text();

}  // namespace tirramund::native
