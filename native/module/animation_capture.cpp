// The PreUpdateAnimation detour: after the game updated an animation instance, the local character's
// instance is sampled for the visual-state extension of the local pose line; a puppet's updates are
// counted.

#include "native/presentation/animation_sample.hpp"
#include "native/game/detours.hpp"
#include "native/game/game_checks.hpp"
#include "native/session/native_state.hpp"

namespace tirramund::native {

void TIRRAMUND_GAME_ABI pre_update_animation_detour(std::uintptr_t instance, float delta_seconds, std::uint64_t a,
                                                    std::uint64_t b) {
    trampoline_as<PreUpdateAnimationFunction>(Hook::pre_update_animation)(instance, delta_seconds, a, b);
    AdapterSession* session = running_session();
    if (session == nullptr || instance == 0 || !on_game_thread(session->start.image)) return;
    if (instance != session->local.animation_instance) {
        // A puppet's instance: counted for its remote_animation_updates_ line.
        for (auto& [member, entry] : session->remote.entries) {
            if (entry.animation_instance == instance) entry.animation_updates += 1;
        }
        return;
    }
    // A refused sample keeps the previous one; the refusals are what animation_faults counts.
    if (std::optional<exchange::PoseExtension> sample = read_animation_sample(instance)) {
        session->local.animation_sample = *sample;
        session->counters.animation_captures += 1;
    } else {
        session->counters.animation_faults += 1;
    }
}

}  // namespace tirramund::native
