#include "native/adapter_tick.hpp"

#include "native/adapter_cycle.hpp"
#include "native/native_state.hpp"

namespace tirramund::native {

AdapterSession& adapter_session() {
    static AdapterSession* const session = new AdapterSession;
    return *session;
}

void reset_adapter_session(std::int64_t now_ns) {
    AdapterSession& session = adapter_session();
    session = AdapterSession{};
    session.bot_cooldown_deadline_ns = now_ns + kBotStartCooldownNs;
    // Native start commits the start's member ID before it resets the session.
    reset_adapter_cycle(module_state().assigned_member);
}

RestoreReport restore_adapter_session() { return restore_adapter_cycle(); }

void adapter_tick(std::uintptr_t world) { run_adapter_tick(world); }

}  // namespace tirramund::native
