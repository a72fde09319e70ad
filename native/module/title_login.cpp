/*
 * Carries a title-screen login from the calling script's thread to the game thread. The export
 * half checks the widget, the game code and the run directory under the control mutex, then leaves
 * a heap-allocated request in an atomic slot of the module state. The tick half empties that slot,
 * repeats the checks that may have gone stale and calls the game. The request carries the buffers'
 * generation, which ties its outcome to the state it was queued in.
 */
#include "native/module/title_login.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "native/tick/adapter_tick.hpp"
#include "native/identity/code_identity.hpp"
#include "native/frame/export_frame.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/module/hooks.hpp"
#include "native/module/native_start.hpp"
#include "native/session/native_state.hpp"
#include "native/module/run_directory.hpp"
#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

using layout::GameFunctionId;
using ResolveWeakReference = layout::signatures::ResolveWeakReference;
using TitleLogin = platform::GameFunction<void, std::uintptr_t /*widget*/, std::uint64_t>;

[[noreturn]] void fail(std::string_view message) { throw std::runtime_error(std::string(message)); }

std::uintptr_t function_address(const GameImage& image, GameFunctionId function) {
    return image.address(layout::game_function(function).rva);
}

}  // namespace

// Each step needs the one before: the owner must be read and non-null before its fields are. A
// failed read counts as inactive, so the caller gets one plain no and no exception.
bool title_input_active(const GameImage& image, std::uintptr_t widget) {
    std::uintptr_t owner = 0;
    std::uintptr_t input_handler = 0;
    std::uint8_t hidden = 1;
    if (!platform::guarded_read_value(widget + layout::offsets::kTitleWidgetOwner, owner) || owner == 0) return false;
    if (!platform::guarded_read_value(widget + layout::offsets::kTitleWidgetInputHandler, input_handler) ||
        input_handler == 0) {
        return false;
    }
    if (!platform::guarded_read_value(widget + layout::offsets::kTitleWidgetHidden, hidden) || hidden != 0) return false;
    std::uint8_t input_active = 0;
    if (!platform::guarded_read_value(owner + layout::offsets::kTitleOwnerInputActive, input_active) || input_active != 1) {
        return false;
    }
    const auto resolve =
        reinterpret_cast<ResolveWeakReference>(function_address(image, GameFunctionId::resolve_weak_reference));
    std::uintptr_t active_widget = 0;
    // The resolver gets the address of the weak reference inside the owner, not its value. Its
    // answer must be this very widget, so a title screen that has handed input to another widget
    // fails here.
    if (!platform::guarded_call(resolve, active_widget, owner + layout::offsets::kTitleOwnerActiveWidget)) return false;
    return active_widget == widget;
}

std::string title_login_body(LuaArguments& args) {
    const std::uintptr_t widget = args.object_address();
    ModuleState& state = module_state();
    std::lock_guard control(state.control_mutex);
    if (state.running.load()) return std::string(kTitleStateRequired);

    const GameImage image = image_identity();
    require_live_uobject(image, widget);
    require_code_identity(image, GameFunctionId::title_login, kTitleLoginCodeIdentityRequired);
    // The order matters: title_input_active calls the game's resolver, so that function's code is
    // matched first and a mismatch short-circuits the call.
    if (!code_identity_matches(image, GameFunctionId::resolve_weak_reference) || !title_input_active(image, widget)) {
        fail(kActiveTitleInputRequired);
    }
    std::filesystem::path run_directory = require_run_directory();
    const std::string hooks = install_hooks(image);
    if (hooks != "OK") return hooks;
    // Allocated before the image and the status text change, so running out of memory here leaves
    // both as they were.
    auto queued = std::make_unique<QueuedTitleLogin>(QueuedTitleLogin{widget, image, 0});

    state.image = image;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        shared.run_directory = std::move(run_directory);
        shared.status_text = "queued title login";
        // Read under the lock a start holds while it clears the buffers. A login queued at
        // generation 7 is therefore dropped, or its outcome withheld, once a start has given the
        // buffers another generation.
        queued->generation = shared.buffers_generation;
    }
    // Comes before the request is put in the slot: if no thread can be created this throws, and
    // the unique_ptr frees the request without the tick ever seeing it.
    start_file_worker_once();
    // One the tick has not taken yet is replaced: only the newest login is performed.
    delete state.queued_title_login.exchange(queued.release());
    return "OK title login queued";
}

namespace {

// The game-thread checks again, then the game's own login.
void perform(const QueuedTitleLogin& login) {
    require_game_thread(login.image);
    // The widget can have gone between queueing and this tick, so it is checked again before its
    // fields are read.
    require_live_uobject(login.image, login.widget);
    if (!title_input_active(login.image, login.widget)) fail(kActiveTitleInputRequired);
    const auto login_function = reinterpret_cast<TitleLogin>(function_address(login.image, GameFunctionId::title_login));
    if (!platform::guarded_call(login_function, login.widget, std::uint64_t{0})) fail(kTitleLoginAccessFault);
}

// Copying the message can itself throw. That is swallowed here, because an exception leaving the
// handlers of the noexcept caller would terminate the process.
void publish_failure(std::uint64_t generation, std::string_view message) noexcept {
    try {
        publish_status_for(generation, std::string(message));
    } catch (...) {
    }
}

}  // namespace

bool run_queued_title_login() noexcept {
    // Declared outside the try because the handlers need it after the request has been destroyed.
    std::uint64_t generation = 0;
    try {
        // The exchange empties the slot, so a request is taken once, and the unique_ptr frees it
        // on every path out.
        const std::unique_ptr<QueuedTitleLogin> login(module_state().queued_title_login.exchange(nullptr));
        if (!login) return true;
        generation = login->generation;
        // A start committed since it was queued: the title state it belonged to is over, and the
        // run now going on is not the login's to report into or to end.
        if (buffers_generation() != generation) return true;
        perform(*login);
        publish_status_for(generation, std::string(kTitleLoginInvoked));
        return true;
    } catch (const std::exception& error) {
        publish_failure(generation, error.what());
    } catch (...) {
        publish_failure(generation, kNativeTickException);
    }
    return false;
}

}  // namespace tirramund::native

TIRRAMUND_LUA_EXPORT(tirramund_title_login, tirramund::native::title_login_body)
