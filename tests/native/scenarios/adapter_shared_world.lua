-- The world clock, shared sleep and meteor sites of a host's game through its run directory, with the
-- real hooks and file worker: the clock line and the site list are published, the bed's sleep waits
-- for the bridge's all-consent and then runs until the game ends it.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir, write, read = common.run_files()
local function play_until(check, what) common.play_until(check, what, status, 300) end
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end

local w = sim.clan_world{members = {{id = 31, name = "Host", x = 0, y = 0}}, played = 31, clock = 7000,
  meteors = {{path = "/Game/Valley:Meteor_1", state = 1, level = 0}, {path = "/Game/Valley:Meteor_2", state = 0, level = 1},
             {path = "/Game/Valley:Météore", state = 2, level = 1}}}
-- Host with sleep sharing on, not everyone in bed yet.
write("clock-control.tsv", "1\t1\t0\t0\t0\t0\t0\n")
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase")

play_until(function() return read("local-clock.tsv"):match("^%d+\t31\t70%d%d\t0\t0\n$") ~= nil end, "the clock line")
play_until(function() return read("local-meteor-sites.tsv"):match("^%x+\t1\n$") ~= nil end,
  "one site: state 0 and the non-ASCII path are left out")

sim.sleep_in_bed(90)
play_until(function() return field("shared_sleep_requested") == "1" end, "the intercepted request")
local _, sleeping = sim.clock()
sim.expect(sleeping, false, "no sleep before all consent")

write("clock-control.tsv", "1\t1\t1\t0\t0\t0\t0\n")
play_until(function() local _, s = sim.clock() return s end, "the shared sleep")
play_until(function() return read("local-clock.tsv"):match("\t1\t1\n$") ~= nil end, "the clock line saying so")
play_until(function() local _, s = sim.clock() return not s end, "the game ending the sleep")
play_until(function() return read("local-clock.tsv"):match("\t0\t0\n$") ~= nil end, "the clock line after waking")
sim.expect(select(2, sim.sleeps()), 1, "one sleep ended")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1, 60)
sim.remove_run_directory(dir)
