// The `sim` functions of the clan world's characters: walk and place them, and read and change their
// tick, bounds and custom animation as the game does.

#include <lua.hpp>

#include <cstdint>

#include "sim/characters/character.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"
#include "sim/lua/clan_lua_api.hpp"
#include "sim/lua/lua_arguments.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {

// sim.set_wander(id, velocity_x, velocity_y): takes a member ID, while the other functions here
// take an actor. The arguments are read before the lambda, which holds nothing but the world's own
// call.
int lua_set_wander(lua_State* state) {
    ClanWorld& world = scenario_clan_world(state);
    const std::uint32_t id = member_id_at(state, 1);
    const float vx = float_at(state, 2), vy = float_at(state, 3);
    return fail_with(state, [&] { world.set_wander(id, vx, vy); });
}

// sim.walk(actor, direction_x, direction_y, speed, seconds)
int lua_walk(lua_State* state) {
    ClanWorld& world = scenario_clan_world(state);
    const std::uintptr_t actor = actor_at(state, 1);
    const float dx = float_at(state, 2), dy = float_at(state, 3), speed = float_at(state, 4),
                seconds = float_at(state, 5);
    return fail_with(state, [&] { world.walking().walk(actor, dx, dy, speed, seconds); });
}

// sim.walking(actor): the walks belong to the clan world, so this raises a Lua error until
// sim.clan_world has built one.
int lua_walking(lua_State* state) {
    lua_pushboolean(state, scenario_clan_world(state).walking().walking(actor_at(state, 1)) ? 1 : 0);
    return 1;
}

int lua_actor_location(lua_State* state) {
    const Vec3 location = actor_location(actor_at(state, 1));
    lua_pushnumber(state, location.x);
    lua_pushnumber(state, location.y);
    lua_pushnumber(state, location.z);
    return 3;
}

int lua_actor_rotation(lua_State* state) {
    const Rotator rotation = actor_rotation(actor_at(state, 1));
    lua_pushnumber(state, rotation.pitch);
    lua_pushnumber(state, rotation.yaw);
    lua_pushnumber(state, rotation.roll);
    return 3;
}

// sim.place_actor(actor, x, y, z [, pitch, yaw, roll]): as the game moving it (no module involved).
int lua_place_actor(lua_State* state) {
    const std::uintptr_t actor = actor_at(state, 1);
    const Vec3 location{float_at(state, 2), float_at(state, 3), float_at(state, 4)};
    // A rotation is used only when all three angles are given. With five or six arguments the
    // extra angles are ignored and the actor is placed by location alone.
    if (lua_gettop(state) >= 7) {
        place_actor(actor, location, Rotator{float_at(state, 5), float_at(state, 6), float_at(state, 7)});
    } else {
        place_actor(actor, location);
    }
    return 0;
}

// sim.tick_state(actor): {actor_tick, movement_tick, logic, controller_tick} of a character.
int lua_tick_state(lua_State* state) {
    const std::uintptr_t actor = actor_at(state, 1);
    // Both pointers are read from the actor's memory at each call and may be null. A null movement
    // or controller is reported as a tick that is off instead of being followed.
    const auto movement = get<std::uintptr_t>(actor + engine::character::kMovement);
    const auto controller = get<std::uintptr_t>(actor + engine::pawn::kController);
    lua_newtable(state);
    lua_pushboolean(state, actor_tick_enabled(actor) ? 1 : 0);
    lua_setfield(state, -2, "actor_tick");
    lua_pushboolean(state, movement != 0 && component_tick_enabled(movement) ? 1 : 0);
    lua_setfield(state, -2, "movement_tick");
    lua_pushboolean(state, logic_enabled(actor) ? 1 : 0);
    lua_setfield(state, -2, "logic");
    lua_pushboolean(state, controller != 0 && actor_tick_enabled(controller) ? 1 : 0);
    lua_setfield(state, -2, "controller_tick");
    return 1;
}

int lua_set_bounds_extent(lua_State* state) {
    const std::uintptr_t actor = actor_at(state, 1);
    // The extent is three consecutive floats, at +0, +4 and +8. put copies as many bytes as its
    // argument's type has, so each value must stay a 4-byte float or it would spill into the next
    // one.
    put(actor + kCharacterBoundsExtent, float_at(state, 2));
    put(actor + kCharacterBoundsExtent + 4, float_at(state, 3));
    put(actor + kCharacterBoundsExtent + 8, float_at(state, 4));
    return 0;
}

// sim.set_custom_animation(actor, active): writes the active byte by following actor, holder and
// state. This changes only what the game's memory says and starts or stops nothing itself.
int lua_set_custom_animation(lua_State* state) {
    const std::uintptr_t actor = actor_at(state, 1);
    const auto holder = get<std::uintptr_t>(actor + engine::character::kCustomAnimation);
    // The holder is null after sim.break_custom_animation, and the state pointer can't be read
    // without it.
    if (holder == 0) return luaL_error(state, "the body has no custom animation holder");
    const auto animation_state = get<std::uintptr_t>(holder + engine::custom_animation::kState);
    // Lua truth decides: false, nil or a missing argument clears the byte, while the number 0 sets
    // it.
    put<std::uint8_t>(animation_state + engine::custom_animation::kActive, lua_toboolean(state, 2) ? 1 : 0);
    return 0;
}

int lua_custom_animation_playing(lua_State* state) {
    lua_pushboolean(state, custom_animation_playing(actor_at(state, 1)) ? 1 : 0);
    return 1;
}

// sim.break_custom_animation(actor): the body loses its custom animation holder, so nothing can
// finish its custom animation any more (a body the module cannot restore).
int lua_break_custom_animation(lua_State* state) {
    // Only the actor's pointer is cleared. The holder itself stays in memory, but nothing can
    // reach it through this actor any more.
    put<std::uintptr_t>(actor_at(state, 1) + engine::character::kCustomAnimation, 0);
    return 0;
}

// Expects the target table on top of the stack, where luaL_setfuncs adds the functions and leaves
// it. The null pair ends the list and must stay last.
void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"set_wander", &lua_set_wander},
        {"walk", &lua_walk},
        {"walking", &lua_walking},
        {"actor_location", &lua_actor_location},
        {"actor_rotation", &lua_actor_rotation},
        {"place_actor", &lua_place_actor},
        {"tick_state", &lua_tick_state},
        {"set_bounds_extent", &lua_set_bounds_extent},
        {"set_custom_animation", &lua_set_custom_animation},
        {"custom_animation_playing", &lua_custom_animation_playing},
        {"break_custom_animation", &lua_break_custom_animation},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

// Constructed during static initialisation, which is how install gets handed over: nothing else
// here refers to it.
const LuaApiRegistration registration("clan world characters", &install);

}  // namespace
}  // namespace tirramund::sim
