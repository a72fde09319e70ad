#pragma once
// The scenario's clan world as the `sim` functions of other families reach it.

struct lua_State;

namespace tirramund::sim {

class ClanWorld;

// The clan world sim.clan_world built for this game; a Lua error when there is none yet.
ClanWorld& scenario_clan_world(lua_State* state);

}  // namespace tirramund::sim
