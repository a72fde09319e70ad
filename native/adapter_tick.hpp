#pragma once
// The adapter tick: the session adapter's work on the game thread, run by the UWorld::Tick detour
// after the game ticked a world. Its per-session state is reset by each native start.

#include <cstdint>
#include <string>

namespace tirramund::native {

// Counters and state of one adapter session (game thread; native start resets it while the
// running flag is clear).
struct AdapterSession {
    std::uint64_t ticks = 0;
    std::uint64_t wrong_thread = 0;
    std::string bot_task_text = "waiting";
    std::int64_t bot_cooldown_deadline_ns = 0;  // monotonic
};

// Bots wait this long after a start before their first task.
inline constexpr std::int64_t kBotStartCooldownNs = 8'000'000'000;

AdapterSession& adapter_session();

// Clears every per-session table and counter of the adapter (native start, before it commits).
void reset_adapter_session(std::int64_t now_ns);

// What handing the game's control back at a stop achieved (stop and restore reports it).
struct RestoreReport {
    std::uint64_t restored = 0;  // remote entries whose leases were restored in full
    std::uint64_t leases = 0;    // remote entries before the stop
    bool keys_released = true;   // every needed laboratory key release succeeded
};

// Hands everything the session took back to the game and removes the remote entries.
RestoreReport restore_adapter_session();

// The entry point the tick detour calls with the world the game just ticked.
void adapter_tick(std::uintptr_t world);

}  // namespace tirramund::native
