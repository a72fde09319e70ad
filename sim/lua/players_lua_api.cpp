// The `sim` functions of the player in the clan world: switch or replace bodies as the game does,
// move the player to another clan, and read what the HUD drew.

#include <lua.hpp>

#include <cstdint>

#include "sim/clan_world/clan_world.hpp"
#include "sim/engine/game_player.hpp"
#include "sim/image/weak_references.hpp"
#include "sim/lua/clan_lua_api.hpp"
#include "sim/lua/lua_arguments.hpp"
#include "sim/lua/scenario.hpp"
#include "sim/players/hud.hpp"

namespace tirramund::sim {
namespace {

// sim.set_handover(frames) or sim.set_handover(false): frames until the game hands a body over, or never.
int lua_set_handover(lua_State* state) {
    ClanWorld& world = scenario_clan_world(state);
    if (lua_isboolean(state, 1) && lua_toboolean(state, 1) == 0) {
        world.set_handover_blocked(true);
        return 0;
    }
    const lua_Integer frames = luaL_checkinteger(state, 1);
    luaL_argcheck(state, frames >= 0 && frames <= 1000000, 1, "handover frames");
    world.set_handover_blocked(false);
    world.set_handover_frames(static_cast<std::uint32_t>(frames));
    return 0;
}

// sim.set_handover_displacement(dx, dy, dz): where the game puts a body it hands over, from where
// the member stood.
int lua_set_handover_displacement(lua_State* state) {
    scenario_clan_world(state).set_handover_displacement(Vec3{float_at(state, 1), float_at(state, 2), float_at(state, 3)});
    return 0;
}

int lua_pending_switches(lua_State* state) {
    lua_pushinteger(state, static_cast<lua_Integer>(scenario_clan_world(state).switch_events().pending()));
    return 1;
}

int lua_game_switch_player(lua_State* state) {
    lua_pushboolean(state, scenario_clan_world(state).game_switches_player(member_id_at(state, 1)) ? 1 : 0);
    return 1;
}

// sim.set_game_player_clan(clan): the game player's clan reference names another clan (0: none).
int lua_set_game_player_clan(lua_State* state) {
    const auto clan = static_cast<std::uintptr_t>(luaL_checkinteger(state, 1));
    put_weak_reference(scenario_clan_world(state).game_player().object + engine::game_player::kClan, clan);
    return 0;
}

int lua_replace_body(lua_State* state) {
    ClanWorld& world = scenario_clan_world(state);
    const std::uint32_t id = member_id_at(state, 1);
    std::uintptr_t actor = 0;
    fail_with(state, [&] { actor = world.replace_body(id).actor; });
    lua_pushinteger(state, as_lua(actor));
    return 1;
}

// sim.hud_texts(): what the HUD drew in the latest frame: {text, x, y, red, green, blue, alpha, scale}.
int lua_hud_texts(lua_State* state) {
    const auto texts = scenario_clan_world(state).hud_recording().frame_texts();
    lua_createtable(state, static_cast<int>(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const DrawnText& t = texts[i];
        lua_newtable(state);
        lua_pushlstring(state, t.text.data(), t.text.size());
        lua_setfield(state, -2, "text");
        set_number(state, "x", t.x);
        set_number(state, "y", t.y);
        set_number(state, "red", t.red);
        set_number(state, "green", t.green);
        set_number(state, "blue", t.blue);
        set_number(state, "alpha", t.alpha);
        set_number(state, "scale", t.scale);
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int lua_hud_text_total(lua_State* state) {
    lua_pushinteger(state, static_cast<lua_Integer>(scenario_clan_world(state).hud_recording().total_texts()));
    return 1;
}

int lua_set_canvas(lua_State* state) {
    set_canvas_size(scenario_clan_world(state).hud(), float_at(state, 1), float_at(state, 2));
    return 0;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"set_handover", &lua_set_handover},
        {"set_handover_displacement", &lua_set_handover_displacement},
        {"pending_switches", &lua_pending_switches},
        {"game_switch_player", &lua_game_switch_player},
        {"replace_body", &lua_replace_body},
        {"set_game_player_clan", &lua_set_game_player_clan},
        {"hud_texts", &lua_hud_texts},
        {"hud_text_total", &lua_hud_text_total},
        {"set_canvas", &lua_set_canvas},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("clan world players", &install);

}  // namespace
}  // namespace tirramund::sim
