-- What the adapter tick refuses to work for, through the real hooks and file worker: a frame ticked
-- off the game thread is only counted (not even a stop request is handled there); loading another
-- world ends the run without giving a puppet back; the game player moving to another clan ends it too.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir, write, read = common.run_files()
local function play_until(check, what) common.play_until(check, what, status) end
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end

local w = sim.clan_world{members = {{id = 31, name = "Host", x = 0, y = 0}, {id = 33, name = "Other", x = 300, y = 0}},
  played = 31}
local main_world = sim.world()
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase")
sim.expect(field("wrong_thread"), "0", "no wrong thread yet")

-- Frames off the game thread are counted and change nothing else.
local before = status()
for _ = 1, 3 do
  sim.sleep_ms(60)
  sim.tick_off_game_thread()
end
sim.expect(status(), before, "no full cycle off the game thread")
play_until(function() return field("wrong_thread") == "3" end, "three wrong-thread frames counted")
play_until(function() return read("native-status.txt"):match("\nwrong_thread=3\n") ~= nil end,
  "the count in native-status.txt")
-- Not even a stop request is handled there.
sim.expect(stop(), "OK stop queued", "stop requested")
sim.tick_off_game_thread()
sim.expect(stop(), "OK stop queued", "still running after a frame off the game thread")
sim.tick(1)
sim.expect(status(), "stopped\nrestored=0/0\nkeys_released=1", "the game thread handles the stop")

-- Another world (another save loaded): the run ends and the puppet keeps its leases.
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start again")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase again")
write("remote-poses.tsv", "2\t1\t33\t300\t0\t100\t0\t0\t0\t0\n")
play_until(function() return field("leases") == "1" end, "the puppet")
sim.expect(sim.member_state(33).logic, false, "the puppet is leased")
sim.set_current_world(sim.new_world(false))
sim.tick(1)
sim.expect(status(), "stopped\nreason=world_changed", "world change")
sim.expect(stop(), "OK stopped", "the run is over")
local leased = sim.member_state(33)
assert(not leased.logic and not leased.actor_tick, "the puppet was dropped, not restored")
common.await_file(dir .. "/native-status.txt", "stopped\nreason=world_changed\n")

-- Back in the first world with a fresh run; the game player joins another clan.
os.remove(dir .. "/remote-poses.tsv")
sim.set_current_world(main_world)
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start in the first world")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase in the first world")
sim.set_game_player_clan(sim.new_object("GCClan", 4096))
sim.tick(4)
sim.expect(status(), "stopped\nreason=clan_changed", "clan change")
sim.expect(stop(), "OK stopped", "the run is over")
common.await_file(dir .. "/native-status.txt", "stopped\nreason=clan_changed\n")
sim.remove_run_directory(dir)
