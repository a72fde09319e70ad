/*
 * Makes two game calls through the image: a sound event on a character's audio component, and a
 * sleep request from the bed's call site.
 */
#include "sim/image/game_calls.hpp"

#include <string>

#include "sim/engine/actors.hpp"
#include "sim/engine/engine_string.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {

std::uint32_t post_character_sound(const GameImage& image, std::uintptr_t character, std::u16string_view event) {
    const std::uintptr_t component = resolve_weak_reference(character + engine::character::kAudioComponent);
    if (component == 0) return 0;
    // The copy supplies the terminator a string view may lack; the length counts it.
    std::u16string units(event);
    const auto length = static_cast<std::int32_t>(units.size() + 1);
    const engine::EngineString name{units.data(), length, length};
    return image.call<GameFunctionId::audio_play>(component, &name);
}

void request_sleep_from_bed(const GameImage& image, std::uintptr_t time_cycle, std::uint32_t* target) {
    image.sleep_call_site()(time_cycle, target);
}

}  // namespace tirramund::sim
