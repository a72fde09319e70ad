-- The bots' gathering through the real file worker: bots.tsv names member 32, which is asked to
-- follow; with only bots in the group, a free hand and a resource in bot-resources.tsv, the clan's
-- pickup task starts on the resource's target once the start's 8 s rest is over. A remote player
-- arriving breaks the exclusive group: the pickup is stopped, and the task waits for the group.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir, write, read = common.run_files()
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end
-- Up to 12 s of frames: the first pickup waits 8 s after the start.
local function play_until(check, what) common.play_until(check, what, status, 720) end

local w = sim.clan_world{members = {
  {id = 31, name = "Host", x = 0, y = 0}, {id = 32, name = "Bot", x = 400, y = 0}, {id = 33, name = "Other", x = 0, y = 400},
}, played = 31}
local wood = sim.bot_resource()
write("bots.tsv", "32\n")
write("bot-resources.tsv", string.format("wood %d %d\n", wood.object, wood.class))
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start")
local started = os.time()
play_until(function() return status():match("^active\n") ~= nil end, "the active phase")
play_until(function() return field("bot_32") == "following" end, "the bot following")
assert(sim.follows(32), "the game has the bot follow")
sim.expect(field("bot_task"), "waiting", "no pickup before the rest is over")

play_until(function() return field("bot_task") == "pickup:wood" end, "the pickup")
assert(os.time() - started >= 7, "the pickup waited for the start's rest")
local target, starts, stops = sim.pickup()
sim.expect(target, wood.target, "the clan picks up the resource's target")
sim.expect(starts, 1, "one pickup started")
sim.expect(stops, 0, "none stopped")
play_until(function() return read("native-status.txt"):match("\nbot_task=pickup:wood\n") ~= nil end,
  "the task in native-status.txt")

write("remote-poses.tsv", "2\t1\t33\t0\t400\t100\t0\t0\t0\t0\n")
-- At once, not when the 10 s run is over.
common.play_until(function() return field("bot_task") == "waiting_exclusive_group" end, "the pickup stopped", status, 60)
target, starts, stops = sim.pickup()
sim.expect(target, 0, "no pickup runs")
sim.expect(stops, 1, "the pickup was stopped")
sim.expect(field("bot_32"), "following", "the bot still follows")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1)
sim.expect(select(3, sim.pickup()), 1, "stop had no pickup left to end")
sim.remove_run_directory(dir)
