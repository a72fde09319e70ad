/*
 * Links the game's clock and sleep functions to the session's shared world clock. The tick's step
 * copies the control record out of the shared state, lets the clock logic act on the game, and
 * stores any resulting line for the worker. The two detours run when the game itself requests or
 * ends a sleep, and without a running session they just pass the call on.
 */
#include "native/tick/world_clock_step.hpp"

#include <mutex>
#include <string>

#include "native/game/detours.hpp"
#include "native/session/native_state.hpp"
#include "native/world/time_cycle_calls.hpp"
#include "native/world/world_clock.hpp"
#include "platform/guarded_memory.hpp"

#if defined(_MSC_VER)
#include <intrin.h>
#define TIRRAMUND_RETURN_ADDRESS() reinterpret_cast<std::uintptr_t>(_ReturnAddress())
#else
// This has to stay a macro: inside a helper function it would yield the helper's return address,
// not the detour's.
#define TIRRAMUND_RETURN_ADDRESS() reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))
#endif

namespace tirramund::native {

void clock_and_sleep_step(AdapterSession& session, std::uint32_t local_member, std::int64_t now_ns) {
    if (!clock_step_due(session.world_clock, now_ns)) return;
    SharedState& shared = shared_state();
    exchange::ClockControl control;
    {
        // The lock covers just the copy, so the worker is not held up while the clock step calls
        // into the game.
        std::lock_guard lock(shared.mutex);
        control = shared.clock_control;
    }
    const GameTimeCycle game(session.game);
    std::optional<std::string> line = clock_step(session.world_clock, game, control, session.start.clan, local_member);
    if (!line) return;
    std::lock_guard lock(shared.mutex);
    shared.local_clock_text = std::move(*line);
}

void TIRRAMUND_GAME_ABI sleep_request_detour(std::uintptr_t time_cycle, std::uintptr_t target) {
    const std::uintptr_t return_address = TIRRAMUND_RETURN_ADDRESS();
    if (AdapterSession* session = running_session()) {
        SleepTarget values{};
        const bool readable = target != 0 && platform::guarded_read(target, values.data(), sizeof values);
        const bool from_game_call_site =
            return_address == session->start.image.address(layout::kSleepRequestCallSiteRva);
        // A target that is null or unreadable is passed on as a null pointer, so the decision is
        // still made without its values.
        if (intercept_sleep_request(session->world_clock, time_cycle, from_game_call_site,
                                    readable ? &values : nullptr)) {
            return;  // the shared sleep starts it once every player agrees
        }
    }
    trampoline_as<SleepRequestFunction>(Hook::sleep_request)(time_cycle, target);
}

void TIRRAMUND_GAME_ABI sleep_end_detour(std::uintptr_t time_cycle, std::uint64_t b, std::uint64_t c,
                                         std::uint64_t d) {
    // The session is told before the game's own function runs, and that function is called in
    // every case.
    if (AdapterSession* session = running_session()) note_sleep_end(session->world_clock, time_cycle);
    trampoline_as<SleepEndFunction>(Hook::sleep_end)(time_cycle, b, c, d);
}

}  // namespace tirramund::native
