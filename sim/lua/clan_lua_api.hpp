#pragma once
// The scenario's clan world as the `sim` functions of other families reach it.

struct lua_State;

namespace tirramund::sim {

class ClanWorld;
struct Member;

// The clan world sim.clan_world built for this game; a Lua error when there is none yet.
ClanWorld& scenario_clan_world(lua_State* state);

// The clan member whose ID is the Lua argument at index; a Lua argument error when there is none.
const Member& scenario_member(lua_State* state, int index);

}  // namespace tirramund::sim
