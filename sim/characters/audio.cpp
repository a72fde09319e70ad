/*
 * Records which sound names were played on which audio component and gives each accepted request a
 * playing id. Requests append to one process-wide list under a mutex, and sounds_played_on filters
 * that list under the same mutex, returning copies that stay valid when old entries are dropped.
 */
#include "sim/characters/audio.hpp"

#include <deque>
#include <mutex>

#include "sim/engine/actors.hpp"
#include "sim/engine/signatures.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {

inline constexpr std::size_t kAudioComponentSize = 512;

struct Played {
    std::uintptr_t component;
    std::string name;
};

struct PlayedSounds {
    std::mutex mutex;
    std::deque<Played> sounds;
    std::uint32_t last_id = 0;
};

// Created on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit.
PlayedSounds& played() {
    static PlayedSounds* const table = new PlayedSounds;
    return *table;
}

std::uint32_t TIRRAMUND_GAME_ABI audio_play(std::uintptr_t component, const engine::EngineString* name) {
    if (component == 0 || name == nullptr || name->data == nullptr || name->length < 1) return 0;
    std::string text;
    // The last unit counted by length is the terminator and is skipped: length 5 gives 4
    // characters, length 1 an empty name.
    for (std::int32_t i = 0; i + 1 < name->length; ++i) {
        const char16_t unit = name->data[i];
        text.push_back(unit < 128 ? static_cast<char>(unit) : '?');
    }
    PlayedSounds& table = played();
    std::lock_guard lock(table.mutex);
    // Dropping the oldest before adding keeps the list within kMaxPlayedSounds; ids go on counting
    // regardless.
    if (table.sounds.size() >= kMaxPlayedSounds) table.sounds.pop_front();
    table.sounds.push_back({component, std::move(text)});
    // 0 is the failure result, so the id goes from its largest value to 1.
    if (++table.last_id == 0) table.last_id = 1;
    return table.last_id;
}

}  // namespace

std::uintptr_t attach_audio_component(ObjectArena& objects, std::uintptr_t actor) {
    const std::uintptr_t component = objects.create("AudioComponent", kAudioComponentSize);
    put_weak_reference(actor + engine::character::kAudioComponent, component);
    return component;
}

std::uintptr_t audio_component_of(std::uintptr_t actor) {
    return resolve_weak_reference(actor + engine::character::kAudioComponent);
}

std::vector<std::string> sounds_played_on(std::uintptr_t component) {
    PlayedSounds& table = played();
    std::lock_guard lock(table.mutex);
    std::vector<std::string> names;
    for (const Played& sound : table.sounds) {
        if (sound.component == component) names.push_back(sound.name);
    }
    return names;
}

void install_audio_function(GameImage& image) { image.set_body<GameFunctionId::audio_play>(&audio_play); }

}  // namespace tirramund::sim
