#pragma once
// The typed signature of every game function of functions.hpp, in the game's calling convention
// (Windows x64). `FunctionType<id>` is the function pointer type of game function id; a body the
// stand-in gives a function, and every call the stand-in makes of it, must have exactly this type.
//
// Locations and rotations are three f32 (x, y, z; pitch, yaw, roll in degrees) passed by address;
// a quaternion is four (x, y, z, w). Where an argument list is not documented (functions.hpp), the
// type here is the stand-in's reading of it.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/game_call.hpp"
#include "sim/engine/engine_string.hpp"
#include "sim/engine/functions.hpp"

namespace tirramund::sim::engine {

using Object = std::uintptr_t;

template <GameFunctionId id>
struct Signature;

template <GameFunctionId id>
using FunctionType = typename Signature<id>::type;

#define TIRRAMUND_GAME_SIGNATURE(id, ...)                                   \
    template <>                                                             \
    struct Signature<GameFunctionId::id> {                                  \
        using type = platform::GameFunction<__VA_ARGS__>;                   \
    }

// (world, tick type, delta seconds)
TIRRAMUND_GAME_SIGNATURE(world_tick, void, Object, std::int32_t, float);
// (animation instance, delta seconds, two further values passed through)
TIRRAMUND_GAME_SIGNATURE(pre_update_animation, void, Object, float, std::uint64_t, std::uint64_t);
// (skeletal mesh component)
TIRRAMUND_GAME_SIGNATURE(finalize_bone_transform, void, Object);
// (HUD)
TIRRAMUND_GAME_SIGNATURE(hud_draw, void, Object);
// (audio component, event name) -> playing id
TIRRAMUND_GAME_SIGNATURE(audio_play, std::uint32_t, Object, const EngineString*);
// (time cycle, requested target: two u32)
TIRRAMUND_GAME_SIGNATURE(time_cycle_sleep_request, void, Object, std::uint32_t*);
// (time cycle, three further register arguments of undocumented meaning)
TIRRAMUND_GAME_SIGNATURE(time_cycle_sleep_end, void, Object, std::uint64_t, std::uint64_t, std::uint64_t);
TIRRAMUND_GAME_SIGNATURE(time_cycle_checked, void, Object);
// (address of the clock value field, value)
TIRRAMUND_GAME_SIGNATURE(set_clock_value, void, std::uint64_t*, std::uint64_t);
TIRRAMUND_GAME_SIGNATURE(time_cycle_refresh, void, Object);
TIRRAMUND_GAME_SIGNATURE(time_cycle_apply, void, Object);
// (meteor actor, state)
TIRRAMUND_GAME_SIGNATURE(meteor_state_setter, void, Object, std::uint8_t);
TIRRAMUND_GAME_SIGNATURE(meteor_static_class, Object);
// (combat service, phase) -> the game's result, taken whole
TIRRAMUND_GAME_SIGNATURE(combat_encounter_step, std::uint64_t, Object, std::uint8_t);
// (damaged component, damage event)
TIRRAMUND_GAME_SIGNATURE(combat_damage, void, Object, Object);
// (combat service, target actor, flag)
TIRRAMUND_GAME_SIGNATURE(combat_suppressible, std::uint8_t, Object, Object, std::uint8_t);
TIRRAMUND_GAME_SIGNATURE(combat_query, bool, Object, Object, std::uint8_t);
// (acting object, target holder)
TIRRAMUND_GAME_SIGNATURE(combat_replicated, std::uint64_t, Object, Object);
// (combat service, value)
TIRRAMUND_GAME_SIGNATURE(combat_encounter, std::uint8_t, Object, std::uint8_t);
// (health service, value)
TIRRAMUND_GAME_SIGNATURE(combat_set_health, void, Object, float);
// (wound request event)
TIRRAMUND_GAME_SIGNATURE(wound_request, void, Object);
// (combat service, 0 or 2)
TIRRAMUND_GAME_SIGNATURE(finish_combat_first, void, Object, std::uint8_t);
TIRRAMUND_GAME_SIGNATURE(finish_combat_second, void, Object, std::uint8_t);
// (member process object)
TIRRAMUND_GAME_SIGNATURE(recruitment_convert, void, Object);
// (clan, member ID) -> character, or 0 when the member has no body
TIRRAMUND_GAME_SIGNATURE(get_member_character, Object, Object, std::uint32_t);
// (clan, member process object, enabled)
TIRRAMUND_GAME_SIGNATURE(set_update_enabled, void, Object, Object, bool);
// (game player, member process object) -> switched
TIRRAMUND_GAME_SIGNATURE(switch_player, bool, Object, Object);
// (pawn, controller)
TIRRAMUND_GAME_SIGNATURE(take_body, void, Object, Object);
TIRRAMUND_GAME_SIGNATURE(give_back_body, void, Object, Object);
// (member process object, 0)
TIRRAMUND_GAME_SIGNATURE(bot_follow, void, Object, std::uint64_t);
TIRRAMUND_GAME_SIGNATURE(bot_checked, void, Object);
// (clan, stop flag, location, target object)
TIRRAMUND_GAME_SIGNATURE(pickup_task, void, Object, std::uint8_t, const float*, Object);
// (holder, slot index, out item)
TIRRAMUND_GAME_SIGNATURE(hand_slot_item, void, Object, std::int32_t, Object*);
// (actor, location, rotation, sweep, hit result or 0, teleport kind) -> moved
TIRRAMUND_GAME_SIGNATURE(move_actor, bool, Object, const float*, const float*, bool, void*, std::uint8_t);
// (actor, location, rotation, is a test, skip checks) -> teleported
TIRRAMUND_GAME_SIGNATURE(teleport_actor, bool, Object, const float*, const float*, bool, bool);
TIRRAMUND_GAME_SIGNATURE(set_actor_tick_enabled, void, Object, bool);
TIRRAMUND_GAME_SIGNATURE(is_actor_tick_enabled, bool, Object);
TIRRAMUND_GAME_SIGNATURE(set_logic_enabled, void, Object, bool);
TIRRAMUND_GAME_SIGNATURE(set_component_tick_enabled, void, Object, bool);
TIRRAMUND_GAME_SIGNATURE(is_component_tick_enabled, bool, Object);
// (quaternion, out rotator) -> out rotator
TIRRAMUND_GAME_SIGNATURE(quat_to_rotator, float*, const float*, float*);
// (custom animation holder)
TIRRAMUND_GAME_SIGNATURE(finish_custom_animation, void, Object);
// (actor, colliding components only, out origin, out extent)
TIRRAMUND_GAME_SIGNATURE(actor_bounds, void, Object, bool, float*, float*);
// (pawn, direction, scale, force)
TIRRAMUND_GAME_SIGNATURE(add_movement_input, void, Object, const float*, float, bool);
// (player controller, key, event, amount, gamepad) -> handled
TIRRAMUND_GAME_SIGNATURE(input_key, bool, Object, const void*, std::uint8_t, float, bool);
// (actor, location, rotation) -> placed
TIRRAMUND_GAME_SIGNATURE(placement, bool, Object, const float*, const float*);
// (combat service)
TIRRAMUND_GAME_SIGNATURE(lethal_outcome, void, Object);
// (player controller, key, value, delta seconds, samples, gamepad) -> handled
TIRRAMUND_GAME_SIGNATURE(input_axis, bool, Object, const void*, float, float, std::int32_t, bool);
// (player controller, world location, out screen position, relative to the viewport) -> on screen
TIRRAMUND_GAME_SIGNATURE(project_to_screen, bool, Object, const float*, float*, bool);
// (HUD, text, out width, out height, font or 0, scale)
TIRRAMUND_GAME_SIGNATURE(text_size, void, Object, const EngineString*, float*, float*, Object, float);
// (HUD, text, colour red, green, blue, alpha, x, y, font or 0, scale, scale position)
TIRRAMUND_GAME_SIGNATURE(draw_text, void, Object, const EngineString*, const float*, float, float, Object, float,
                         bool);
// (weak reference address) -> object, or 0
TIRRAMUND_GAME_SIGNATURE(resolve_weak_reference, Object, std::uintptr_t);
// (class filter or 0, outer or kAnyPackage, name, exact class) -> class object, or 0
TIRRAMUND_GAME_SIGNATURE(find_class, Object, Object, Object, const char16_t*, bool);
// (class, outer, name, flags, internal flags, template, copy transients, instancing graph,
//  template is archetype) -> new object
TIRRAMUND_GAME_SIGNATURE(construct_object, Object, Object, Object, std::uint64_t, std::uint32_t, std::uint32_t,
                         Object, bool, void*, bool);
// (event target, event)
TIRRAMUND_GAME_SIGNATURE(dispatch_event, void, Object, Object);
// (object, out string, stop outer or 0) -> out string
TIRRAMUND_GAME_SIGNATURE(path_name, EngineString*, Object, EngineString*, Object);
TIRRAMUND_GAME_SIGNATURE(free_memory, void, void*);
// (title widget, second argument)
TIRRAMUND_GAME_SIGNATURE(title_login, void, Object, std::uint64_t);
// (clan, save kind)
TIRRAMUND_GAME_SIGNATURE(save_request, void, Object, std::uint8_t);
// (scene component, location, rotation, sweep, hit result or 0, teleport kind)
TIRRAMUND_GAME_SIGNATURE(set_relative_location_and_rotation, void, Object, const float*, const float*, bool, void*,
                         std::uint8_t);
// (scene component, scale)
TIRRAMUND_GAME_SIGNATURE(set_relative_scale, void, Object, const float*);
// (registry, object) -> entry, or 0
TIRRAMUND_GAME_SIGNATURE(item_registry_lookup, Object, Object, Object);
// Items, equipment and carried children.
TIRRAMUND_GAME_SIGNATURE(equip_item, void, Object, Object, std::int32_t, std::uint8_t, std::uint8_t);
TIRRAMUND_GAME_SIGNATURE(unequip_slot, void, Object, std::int32_t, bool, bool, std::uint8_t);
TIRRAMUND_GAME_SIGNATURE(reload_slot, void, Object, std::int32_t, const std::uint8_t*);
TIRRAMUND_GAME_SIGNATURE(apply_item_data, void, Object, const std::uint8_t*);
TIRRAMUND_GAME_SIGNATURE(init_item_data, void, std::uint8_t*);
TIRRAMUND_GAME_SIGNATURE(fill_item_data, void, std::uint8_t*, Object);
TIRRAMUND_GAME_SIGNATURE(find_object_by_name, Object, const char16_t*);
TIRRAMUND_GAME_SIGNATURE(process_character_event, void, Object, Object);
TIRRAMUND_GAME_SIGNATURE(destroy_actor, bool, Object, Object, bool, bool);
TIRRAMUND_GAME_SIGNATURE(drop_carried_child, void, Object, std::uint8_t, std::uint8_t);
TIRRAMUND_GAME_SIGNATURE(derive_additive, Object, Object, Object);
TIRRAMUND_GAME_SIGNATURE(attach_additive, bool, Object, Object, Object, std::int32_t);
TIRRAMUND_GAME_SIGNATURE(attach_carried_child, void, Object, Object, std::int32_t);
TIRRAMUND_GAME_SIGNATURE(second_registry_remove, bool, Object, Object);
TIRRAMUND_GAME_SIGNATURE(set_weak_reference, void, std::uintptr_t, Object);

#undef TIRRAMUND_GAME_SIGNATURE

// Every function has a signature.
template <std::size_t... index>
constexpr bool all_signed(std::index_sequence<index...>) {
    return (sizeof(FunctionType<static_cast<GameFunctionId>(index)>) + ...) > 0;
}
static_assert(all_signed(std::make_index_sequence<kGameFunctionCount>{}));

}  // namespace tirramund::sim::engine
