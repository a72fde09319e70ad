// The `sim` functions of what a character shows and sounds, and of items lying in the world: make a
// character post a sound, read the sounds that played on its audio component and the bones its mesh
// shows, spawn items and registry containers.

#include <lua.hpp>

#include <array>
#include <string>

#include "platform/guarded_memory.hpp"
#include "sim/characters/audio.hpp"
#include "sim/lua/clan_lua_api.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/engine/actors.hpp"
#include "sim/image/game_calls.hpp"
#include "sim/equipment/items.hpp"
#include "sim/lua/scenario.hpp"
#include "sim/characters/skeleton.hpp"

namespace tirramund::sim {
namespace {

// A live object of the stand-in game with a mesh (a character); anything else is a Lua error.
std::uintptr_t character_at(lua_State* state, int index) {
    const auto actor = static_cast<std::uintptr_t>(luaL_checkinteger(state, index));
    std::uintptr_t vtable = 0;
    std::uintptr_t mesh = 0;
    if (!platform::guarded_read_value(actor, vtable) || !scenario_of(state).image.contains(vtable) ||
        !platform::guarded_read_value(actor + engine::character::kMesh, mesh) || mesh == 0) {
        luaL_argerror(state, index, "live character required");
    }
    return actor;
}

std::u16string ascii_at(lua_State* state, int index) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, index, &length);
    return std::u16string(text, text + length);
}

// sim.character_sound(actor, name): the character posts the sound event on its audio component, as
// the game does when it acts; the playing id (0: nothing played).
int lua_character_sound(lua_State* state) {
    const std::uintptr_t actor = character_at(state, 1);
    const std::u16string name = ascii_at(state, 2);
    lua_pushinteger(state, post_character_sound(scenario_of(state).image, actor, name));
    return 1;
}

// sim.sounds_played(actor): the event names that played on the character's audio component.
int lua_sounds_played(lua_State* state) {
    const std::uintptr_t component = audio_component_of(character_at(state, 1));
    lua_newtable(state);
    lua_Integer i = 0;
    for (const std::string& name : sounds_played_on(component)) {
        lua_pushlstring(state, name.data(), name.size());
        lua_rawseti(state, -2, ++i);
    }
    return 1;
}

// sim.shown_bones(actor): the bones the character's mesh shows, ten numbers each (quaternion x, y, z,
// w; translation x, y, z; scale x, y, z), in one flat list.
int lua_shown_bones(lua_State* state) {
    const std::uintptr_t mesh = get<std::uintptr_t>(character_at(state, 1) + engine::character::kMesh);
    lua_newtable(state);
    lua_Integer i = 0;
    for (const BoneTransform& bone : shown_bones(mesh)) {
        const float values[] = {bone.rotation[0],    bone.rotation[1],    bone.rotation[2], bone.rotation[3],
                                bone.translation[0], bone.translation[1], bone.translation[2],
                                bone.scale[0],       bone.scale[1],       bone.scale[2]};
        for (const float value : values) {
            lua_pushnumber(state, value);
            lua_rawseti(state, -2, ++i);
        }
    }
    return 1;
}

float number_field(lua_State* state, const char* key) {
    lua_getfield(state, 1, key);
    const auto value = static_cast<float>(luaL_optnumber(state, -1, 0));
    lua_pop(state, 1);
    return value;
}

// sim.spawn_item{definition = "Stone", path = "/Game/...", x = 0, y = 0, z = 0, container = c}:
// an item lying in the clan world's first level, spawned now; its actor.
int lua_spawn_item(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    ItemSetup setup;
    lua_getfield(state, 1, "definition");
    if (!lua_isnil(state, -1)) setup.definition = ascii_at(state, -1);
    lua_getfield(state, 1, "path");
    setup.path = ascii_at(state, -1);
    lua_getfield(state, 1, "container");
    setup.container = static_cast<std::uintptr_t>(luaL_optinteger(state, -1, 0));
    lua_pop(state, 3);
    setup.location = Vec3{number_field(state, "x"), number_field(state, "y"), number_field(state, "z")};
    Scenario& scenario = scenario_of(state);
    WorldLevels& levels = scenario_clan_world(state).levels();
    std::uintptr_t actor = 0;
    try {
        actor = spawn_item(scenario.objects, levels, scenario.world.time_seconds(), setup);
    } catch (const std::exception& error) {
        return luaL_error(state, "%s", error.what());
    }
    lua_pushinteger(state, static_cast<lua_Integer>(actor));
    return 1;
}

// sim.item_container(a, b, c, d): a registry container with the identifier of the four 32-bit parts.
int lua_item_container(lua_State* state) {
    std::array<std::uint32_t, 4> identifier{};
    for (int i = 0; i < 4; ++i) identifier[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(luaL_checkinteger(state, i + 1));
    lua_pushinteger(state, static_cast<lua_Integer>(create_item_container(scenario_of(state).objects, identifier)));
    return 1;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"character_sound", &lua_character_sound},
        {"sounds_played", &lua_sounds_played},
        {"shown_bones", &lua_shown_bones},
        {"spawn_item", &lua_spawn_item},
        {"item_container", &lua_item_container},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("presentation", &install);

}  // namespace
}  // namespace tirramund::sim
