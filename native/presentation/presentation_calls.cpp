/*
 * Calls the game's own functions for placing a component, looking up an item registry entry and
 * playing a sound. Each call goes through guarded_call, and its failure reaches the caller as
 * false or 0. The first two refuse when a function offset they need is unknown; the sound goes
 * through the audio hook's trampoline instead.
 */
#include "native/presentation/presentation_calls.hpp"

#include "native/game/detour_table.hpp"
#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_presentation.hpp"
#include "native/identity/pinned_identity.hpp"
#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

using F = layout::GameFunctionId;
namespace sig = layout::signatures;

}  // namespace

bool set_relative_transform(const GameCalls& game, std::uintptr_t component,
                            const exchange::ComponentTransform& transform) {
    // Both offsets are the stand-in's: a build whose offsets are not known never calls a guessed address.
    if (!function_offset_known(F::set_relative_location_and_rotation) || !function_offset_known(F::set_relative_scale)) {
        return false;
    }
    const bool placed = platform::guarded_call(
        game_function_as<sig::SetRelativeLocationAndRotation>(game.image(), F::set_relative_location_and_rotation),
        component, transform.location.data(), transform.rotation.data(), false, static_cast<void*>(nullptr),
        layout::kTeleportPhysics);
    // Runs even when placing failed, so false can mean that only one half of the transform was
    // applied.
    const bool scaled = platform::guarded_call(
        game_function_as<sig::SetRelativeScale>(game.image(), F::set_relative_scale), component,
        transform.scale.data());
    return placed && scaled;
}

bool item_registry_entry(const GameCalls& game, std::uintptr_t object, std::uintptr_t& entry) {
    if (!function_offset_known(F::item_registry_lookup)) return false;
    std::uintptr_t registry = 0;
    // The registry pointer is read anew for each lookup, and a null one is refused before the game
    // would be handed it.
    if (!platform::guarded_read_value(game.image().address(layout::kItemRegistryRva), registry) || registry == 0) {
        return false;
    }
    // True reports that the call went through; the entry's value is not checked here.
    return platform::guarded_call(game_function_as<sig::ItemRegistryLookup>(game.image(), F::item_registry_lookup),
                                  entry, registry, object);
}

std::uint32_t play_sound_undetoured(std::uintptr_t audio_component, const layout::EngineString* name) {
    // The trampoline leads to the game's original audio function, past the detour; calling the
    // hooked address would enter the detour again.
    const auto audio = trampoline_as<AudioFunction>(Hook::audio);
    std::uint32_t playing = 0;
    // 0 stands for a missing trampoline and a failed call alike, so the caller cannot tell them
    // apart.
    if (audio == nullptr || !platform::guarded_call(audio, playing, audio_component, name)) return 0;
    return playing;
}

}  // namespace tirramund::native
