-- A silent puppet through the real file worker: while remote-owners.tsv names its member it is kept
-- past 2 s without a new pose; once the bridge's owner list stops naming it, it is given back to the
-- game, although remote-poses.tsv still holds its last pose.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir, write = common.run_files()
local function play_until(check, what) common.play_until(check, what, status) end
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end
local function play_ms(ms) for _ = 1, ms // 17 do sim.tick(1) sim.sleep_ms(17) end end

local w = sim.clan_world{members = {{id = 31, name = "Host", x = 0, y = 0}, {id = 33, name = "Other", x = 300, y = 0}},
  played = 31}
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase")

write("remote-owners.tsv", "owners-v1\n33\n")
write("remote-poses.tsv", "2\t1\t33\t320\t0\t100\t0\t0\t0\t0\n")
play_until(function() return field("leases") == "1" end, "the puppet")
sim.expect(sim.member_state(33).logic, false, "the puppet is leased")

-- The pose stays the same (no newer sequence), the owner list keeps naming the member.
play_ms(2600)
write("remote-owners.tsv", "owners-v1\n33\n")
play_ms(300)
sim.expect(field("leases"), "1", "an owned puppet is kept while silent")

-- The bridge no longer reports the member as played: more than 2 s silent, so it is let go.
write("remote-owners.tsv", "owners-v1\n")
play_until(function() return field("leases") == "0" end, "the puppet expired")
local state = sim.member_state(33)
assert(state.logic and state.actor_tick and state.update_enabled, "the expired puppet was given back")
sim.expect(field("remote_33"), nil, "no remote lines for it")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1)
sim.expect(status(), "stopped\nrestored=0/0\nkeys_released=1", "nothing left to restore")
sim.remove_run_directory(dir)
