// The audio detour: the game's own sounds on a puppet are muted (its sounds come from its player's
// sound cues), and the sounds the local character makes are published as sound cues.

#include <exception>

#include "native/game/detours.hpp"
#include "native/game/game_checks.hpp"
#include "native/session/native_state.hpp"
#include "native/session/presentation_events.hpp"
#include "native/presentation/sound_name.hpp"

namespace tirramund::native {
namespace {

bool is_puppet_audio(const AdapterSession& session, std::uintptr_t component) {
    for (const auto& [member, entry] : session.remote.entries) {
        if (entry.audio == component) return true;
    }
    return false;
}

void publish_sound_cue(AdapterSession& session, const layout::EngineString* name) {
    exchange::PresentationEvent cue;
    cue.kind = exchange::PresentationKind::sound_cue;
    cue.sound_name = narrow_sound_name(name);
    if (cue.sound_name.empty()) return;
    if (publish_event(session, std::move(cue))) session.counters.sound_captures += 1;
}

}  // namespace

std::uint32_t TIRRAMUND_GAME_ABI audio_detour(std::uintptr_t component, const layout::EngineString* name) {
    const auto play = trampoline_as<AudioFunction>(Hook::audio);
    AdapterSession* session = running_session();
    if (session == nullptr || !on_game_thread(session->start.image)) return play(component, name);
    if (component != 0 && is_puppet_audio(*session, component)) return 0;
    const std::uint32_t playing = play(component, name);
    if (playing != 0 && component != 0 && component == session->presentation.local_audio) {
        try {
            publish_sound_cue(*session, name);
        } catch (...) {
            session->counters.presentation_faults += 1;
        }
    }
    return playing;
}

}  // namespace tirramund::native
