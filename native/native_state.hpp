#pragma once
// The module-wide state: one instance per process, created at load, reset by each successful native
// start and never freed. The flags other threads read are atomic; everything shared with the file
// worker lives in the shared state behind the status mutex.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "native/image_identity.hpp"
#include "native/shared_state.hpp"

namespace tirramund::native {

struct ModuleState {
    // Serialises native start, spectator start and title login, which the scripts may call from
    // several threads at once; the game thread never takes it.
    std::mutex control_mutex;

    // Committed by a start (image also by title login) while the running flag is clear; the tick and
    // the detours read them only after seeing the running flag set.
    GameImage image;
    std::uintptr_t clan = 0;
    std::uintptr_t game_player = 0;
    bool spectator = false;
    std::uint32_t assigned_member = 0;  // replaced later by what the worker reads
    bool combat_laboratory = false;     // combat-lab.request existed in the run directory at start

    std::atomic<bool> running{false};
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> worker_started{false};
    bool hooks_installed = false;  // set once, under the control mutex

    // Handed from tirramund_title_login to the next game-thread tick, consumed exactly once.
    std::atomic<std::uintptr_t> queued_title_widget{0};
};

ModuleState& module_state();
SharedState& shared_state();

// Replaces the status text whole under the status mutex.
void publish_status(std::string text);

// A copy of the status text taken under the status mutex.
std::string status_text();

}  // namespace tirramund::native
