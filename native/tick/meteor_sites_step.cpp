/*
 * Runs the session's meteor step when it is due, taking its input from the shared state and
 * storing its result there.
 */
#include "native/tick/meteor_sites_step.hpp"

#include <mutex>
#include <string>

#include "native/world/meteor_calls.hpp"
#include "native/world/meteor_step.hpp"
#include "native/session/native_state.hpp"

namespace tirramund::native {

void meteor_sites_step(AdapterSession& session, std::int64_t now_ns) {
    if (!meteor_step_due(session.meteors, now_ns)) return;
    SharedState& shared = shared_state();
    exchange::ClockMode mode = exchange::ClockMode::none;
    exchange::MeteorSites remote;
    {
        // Copied under the lock and used after it, so the step's work does not hold up the worker.
        std::lock_guard lock(shared.mutex);
        mode = shared.clock_control.mode;
        remote = shared.remote_meteor_sites;
    }
    const GameMeteors game(session.game);
    std::optional<std::string> text =
        meteor_step(session.meteors, game, mode, remote, session.tick.world, session.counters.meteor_updates);
    // Without a new text the previous one stays in place.
    if (!text) return;
    std::lock_guard lock(shared.mutex);
    shared.local_meteor_text = std::move(*text);
}

}  // namespace tirramund::native
