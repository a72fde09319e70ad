// The UWorld::Tick detour: lets the game tick its world, then runs a queued title login and the
// adapter tick. No exception ever reaches the game.

#include <exception>
#include <string>

#include "native/tick/adapter_tick.hpp"
#include "native/game/detours.hpp"
#include "native/session/native_state.hpp"
#include "native/tick/stop_restore.hpp"
#include "native/module/title_login.hpp"

namespace tirramund::native {
namespace {

// Every text is published before the running flag clears, so a start that follows at once keeps
// its own status text.
void end_after_exception(AdapterSession* session, const char* message) noexcept {
    try {
        const std::string status(message);
        try {
            stop_and_restore(session, &status);
        } catch (...) {
            publish_status(status);
            module_state().running.store(false);
        }
    } catch (...) {
        module_state().running.store(false);
    }
}

void end_without_restore() noexcept {
    try {
        publish_status(std::string(kNativeTickException));
    } catch (...) {
    }
    module_state().running.store(false);
}

}  // namespace

void TIRRAMUND_GAME_ABI world_tick_detour(std::uintptr_t world, std::int32_t tick_type, float delta_seconds) {
    trampoline_as<WorldTickFunction>(Hook::world_tick)(world, tick_type, delta_seconds);
    // A title login never ends a run: it reports its own outcome, and a failed one skips this
    // frame's adapter tick.
    if (!run_queued_title_login()) return;
    AdapterSession* session = nullptr;
    try {
        session = running_session();
        if (session != nullptr) adapter_tick(*session, world);
    } catch (const std::exception& error) {
        end_after_exception(session, error.what());
    } catch (...) {
        end_without_restore();
    }
}

}  // namespace tirramund::native
