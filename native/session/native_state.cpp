/*
 * Owns the two process-wide state objects and the short accessors around them. Text and generation
 * are reached only with the shared mutex held.
 */
#include "native/session/native_state.hpp"

#include <utility>

namespace tirramund::native {

// Never destroyed: the detached file worker and the detours may still run while the process exits.
ModuleState& module_state() {
    static ModuleState* const state = new ModuleState;
    return *state;
}

SharedState& shared_state() {
    static SharedState* const state = new SharedState;
    return *state;
}

AdapterSession* running_session() {
    ModuleState& state = module_state();
    // The flag is tested before the pointer is touched, because a start may replace the session
    // while the flag is clear.
    return state.running.load() ? state.session.get() : nullptr;
}

void publish_status(std::string text) {
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    shared.status_text = std::move(text);
}

std::uint64_t buffers_generation() {
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    return shared.buffers_generation;
}

bool publish_status_for(std::uint64_t generation, std::string text) {
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    // Check and write share one lock, so no start can slip between them: text queued at generation
    // 4 is dropped once the generation is 5.
    if (shared.buffers_generation != generation) return false;
    shared.status_text = std::move(text);
    return true;
}

std::string status_text() {
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    return shared.status_text;
}

}  // namespace tirramund::native
