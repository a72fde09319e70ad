#pragma once
// Calls the game makes at moments of play that need more than `image.call<id>(...)`: a character's
// sound event, posted on its own audio component, and a bed's sleep request, made from the game's own
// call site. Both go through the functions' thunks, so detours on them run.
//
// A call the game makes with its plain arguments (a fight entering a phase, damage, the end of a
// sleep) is `image.call<GameFunctionId::...>(...)` at the place of play that causes it.

#include <cstdint>
#include <string_view>

#include "sim/image/game_image.hpp"

namespace tirramund::sim {

// The character posts a sound event on the audio component its weak reference names
// (engine::character::kAudioComponent). The playing id; 0 when it has no audio component or
// nothing plays.
std::uint32_t post_character_sound(const GameImage& image, std::uintptr_t character, std::u16string_view event);

// A bed asks the time cycle to sleep until target (two u32), from the game's own call site.
void request_sleep_from_bed(const GameImage& image, std::uintptr_t time_cycle, std::uint32_t* target);

}  // namespace tirramund::sim
