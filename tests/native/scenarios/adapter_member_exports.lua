-- The member exports from the mod's side: tirramund_clan_records, tirramund_set_member_update and
-- tirramund_select_member, on the game thread and off it, against a stand-in clan world.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"clan_records", "set_member_update", "select_member"})
local records, set_update, select = x.clan_records, x.set_member_update, x.select_member

local w = sim.clan_world{members = {
  {id = 21, age = "adult"}, {id = 22, age = "elder", variant = 7}, {id = 23, age = "child", available = false},
}, played = 21}
local function body(id) return sim.clan_member(id).actor end

sim.expect(records(w.clan),
  "21\t" .. body(21) .. "\t1\t2\t0\t1\n" ..
  "22\t" .. body(22) .. "\t0\t3\t7\t1\n" ..
  "23\t" .. body(23) .. "\t0\t1\t0\t0\n", "clan records")

-- Set member update: the clan's own update of one member, switched off and on.
sim.expect(set_update(w.clan, 22, 2), "ERROR: enabled integer 0 or 1 required", "enabled 2")
sim.expect(set_update(w.clan, 99, 0), "ERROR: select an available NPC member ID", "unknown member")
sim.expect(set_update(w.clan, 22, 0), "OK", "switch off")
sim.expect(sim.update_enabled(22), false, "the clan no longer updates 22")
sim.expect(set_update(w.clan, 22, 0), "OK", "already off")
sim.expect(set_update(w.clan, 22, 1), "OK", "switch on")
sim.expect(sim.update_enabled(22), true, "updated again")

-- Selecting: refusals, then a real switch a few frames later.
sim.expect(select(w.clan, 21, w.game_player), "OK", "the played member")
sim.expect(select(w.clan, 23, w.game_player), "ERROR: select an adult or elder clan member", "a child")
sim.expect(select(w.clan, 22, w.clan), "ERROR: game player linked to the supplied clan required", "not a game player")
sim.expect(select(w.clan, 22, w.game_player), "OK", "an elder")
sim.tick(5)
sim.expect(sim.clan_current_member(), 22, "the game handed the elder's body over")

-- Off the game thread every one of them refuses.
local off = sim.on_script_thread(function()
  return records(w.clan) .. "|" .. set_update(w.clan, 22, 0) .. "|" .. select(w.clan, 21, w.game_player)
end)
sim.expect(off, "ERROR: ExecuteInGameThread required|ERROR: ExecuteInGameThread required|" ..
  "ERROR: ExecuteInGameThread required", "script thread")
