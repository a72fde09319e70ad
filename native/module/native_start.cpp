#include "native/module/native_start.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "native/identity/code_identity.hpp"
#include "native/frame/export_frame.hpp"
#include "native/worker/file_worker.hpp"
#include "native/game/game_checks.hpp"
#include "native/module/hooks.hpp"
#include "native/session/native_state.hpp"
#include "native/module/run_directory.hpp"

namespace tirramund::native {
namespace {

std::string start(LuaArguments& args, bool spectator) {
    // Arguments, strictly in order.
    const std::uintptr_t clan = args.object_address();
    const std::uintptr_t game_player = args.object_address();
    const std::uint32_t member = args.member_id();

    ModuleState& state = module_state();
    std::lock_guard control(state.control_mutex);
    if (state.running.load()) return std::string(kStopCurrentAdapterFirst);
    // Checks, none of which changes anything: identity, live objects, code, run directory, hooks.
    const GameImage image = image_identity();
    require_live_uobject(image, clan);
    require_live_uobject(image, game_player);
    require_code_identity(image, start_code_group());
    std::filesystem::path run_directory = require_run_directory();
    const std::string hooks = install_hooks(image);
    if (hooks != "OK") return hooks;
    const bool combat_laboratory = combat_laboratory_requested(run_directory);

    // Commit: a fresh session, so nothing of the last run's adapter state survives.
    state.image = image;
    state.session = std::make_unique<AdapterSession>(
        SessionStart{image, clan, game_player, spectator, member, combat_laboratory});
    state.stop_requested.store(false);
    // The shared state for the worker: this run's directory, empty buffers (a new generation of
    // them), "queued".
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        shared.run_directory = std::move(run_directory);
        shared.clear_buffers();
        shared.status_text = "queued";
    }
    start_file_worker_once();
    state.running.store(true);
    return "OK queued";
}

}  // namespace

void start_file_worker_once() {
    ModuleState& state = module_state();
    if (state.worker_started.exchange(true)) return;
    try {
        std::thread(run_file_worker, std::ref(shared_state())).detach();
    } catch (...) {
        // No thread came up: let a later start try again.
        state.worker_started.store(false);
        throw;
    }
}

std::string native_start_body(LuaArguments& args) { return start(args, false); }
std::string spectator_start_body(LuaArguments& args) { return start(args, true); }

std::string native_stop_body(LuaArguments&) {
    ModuleState& state = module_state();
    state.stop_requested.store(true);
    return state.running.load() ? "OK stop queued" : "OK stopped";
}

std::string native_status_body(LuaArguments&) { return status_text(); }

}  // namespace tirramund::native

TIRRAMUND_LUA_EXPORT(tirramund_native_start, tirramund::native::native_start_body)
TIRRAMUND_LUA_EXPORT(tirramund_spectator_start, tirramund::native::spectator_start_body)
TIRRAMUND_LUA_EXPORT(tirramund_native_stop, tirramund::native::native_stop_body)
TIRRAMUND_LUA_EXPORT(tirramund_native_status, tirramund::native::native_status_body)
