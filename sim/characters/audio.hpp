#pragma once
// Sound in the stand-in: every character has an audio component (named by the weak reference at
// engine::character::kAudioComponent), and the game's audio function plays a sound event on one:
// it gives a nonzero playing id and records what played on which component.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

// Sounds remembered; past this the oldest are forgotten.
inline constexpr std::size_t kMaxPlayedSounds = 4096;

// Creates the character's audio component and its weak reference; returns the component.
std::uintptr_t attach_audio_component(ObjectArena& objects, std::uintptr_t actor);
std::uintptr_t audio_component_of(std::uintptr_t actor);

// The event names that played on the component, oldest first (ASCII; other units as '?').
std::vector<std::string> sounds_played_on(std::uintptr_t component);

void install_audio_function(GameImage& image);

}  // namespace tirramund::sim
