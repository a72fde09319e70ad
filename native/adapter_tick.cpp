#include "native/adapter_tick.hpp"

#include "native/game_checks.hpp"
#include "native/game_layout.hpp"
#include "native/native_state.hpp"
#include "native/stop_restore.hpp"
#include "platform/clock.hpp"
#include "platform/guarded_memory.hpp"
#include "platform/thread_id.hpp"

namespace tirramund::native {

AdapterSession& adapter_session() {
    static AdapterSession* const session = new AdapterSession;
    return *session;
}

void reset_adapter_session(std::int64_t now_ns) {
    AdapterSession& session = adapter_session();
    session = AdapterSession{};
    session.bot_cooldown_deadline_ns = now_ns + kBotStartCooldownNs;
}

RestoreReport restore_adapter_session() {
    // No remote entries, leases, held laboratory keys or bot tasks exist yet to hand back.
    return RestoreReport{};
}

void adapter_tick(std::uintptr_t world) {
    ModuleState& state = module_state();
    if (!state.running.load()) return;
    AdapterSession& session = adapter_session();
    session.ticks += 1;

    const GameImage& image = state.image;
    std::uint32_t game_thread = 0;
    if (!read_game_thread_id(image, game_thread) || game_thread != platform::current_thread_id()) {
        session.wrong_thread += 1;
        return;
    }
    // Other worlds ticking in the same frame (previews) are not the session's.
    std::uintptr_t current_world = 0;
    if (!platform::guarded_read_value(image.address(layout::kCurrentWorldRva), current_world) ||
        current_world != world) {
        return;
    }
    if (state.stop_requested.load()) {
        stop_and_restore();
        return;
    }
}

}  // namespace tirramund::native
