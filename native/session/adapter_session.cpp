/*
 * Builds a session from its start values and clock.
 */
#include "native/session/adapter_session.hpp"

namespace tirramund::native {

AdapterSession::AdapterSession(const SessionStart& start_values, AdapterClock clock_function)
    : start(start_values), game(start_values.image), clock(clock_function) {
    selection.assigned = start.member;
    // now_ns() calls clock, which the initialiser list has already set, so the cooldown counts
    // from session creation.
    bots.pickup.cooldown_deadline_ns = now_ns() + kBotStartCooldownNs;
}

}  // namespace tirramund::native
