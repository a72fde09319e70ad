#pragma once
// The game functions the presentation capture, replay and channel call, each through a guarded call:
// the component's relative transform, the item registry's lookup, and the audio function's own entry
// (past the audio detour, so a replayed sound is not muted).

#include <cstdint>

#include "exchange/bone_snapshot.hpp"
#include "native/game/game_calls.hpp"
#include "native/layout/game_layout_clan.hpp"

namespace tirramund::native {

// Relative location and rotation (no sweep, teleport physics), then relative scale. False when either
// faulted, or when this build's offsets of the two are not known (nothing is called then).
bool set_relative_transform(const GameCalls& game, std::uintptr_t component,
                            const exchange::ComponentTransform& transform);

// The object's entry in the item registry (0 when it has none); false when the registry cannot be read
// or the lookup faulted, or when this build's offset of the lookup is not known.
bool item_registry_entry(const GameCalls& game, std::uintptr_t object, std::uintptr_t& entry);

// Plays the sound event on the audio component through the audio function's own entry; the playing
// id, 0 when nothing plays or the call faulted.
std::uint32_t play_sound_undetoured(std::uintptr_t audio_component, const layout::EngineString* name);

}  // namespace tirramund::native
