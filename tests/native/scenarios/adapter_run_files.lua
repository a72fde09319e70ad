-- One game's session through its run directory, with the real hooks and file worker: the seat the
-- bridge assigns is taken over, the local pose and clan roster are published, a remote pose file
-- makes a puppet with a nameplate, and a stop gives the puppet back.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir, write, read = common.run_files()
local function play_until(check, what) common.play_until(check, what, status) end

local w = sim.clan_world{members = {
  {id = 31, name = "Host", x = 0, y = 0}, {id = 32, name = "Seat", x = 400, y = 0}, {id = 33, name = "Other", x = 300, y = 0},
}, played = 31}
sim.expect(start(w.clan, w.game_player, 0), "OK queued", "start")

play_until(function() return read("clan-roster.tsv"):match("^31\t%d+\t1\t2\t0\t1\n") ~= nil end, "the clan roster file")

write("assigned-member.txt", "32")
play_until(function() return status():match("^active\nlocal_member=32\n") ~= nil end, "the assigned body")
sim.expect(sim.clan_current_member(), 32, "the game handed the seat's body over")
-- The game's rotation conversion may give a negative zero; the animation sample follows once taken.
play_until(function() return read("local-pose.tsv"):match("^%d+\t32\t400\t0\t100\t%-?0\t%-?0\t%-?0\t0[^\n]*\n$") ~= nil end,
  "the local pose line")
play_until(function() return read("native-status.txt"):match("^active\n") ~= nil end, "native-status.txt")

-- The host (player 1) plays member 33: a remote pose file makes it a puppet with a name.
write("remote-nameplates.tsv", "33\tHostPlayer\n")
write("remote-poses.tsv", "1\t5\t33\t500\t100\t100\t0\t90\t0\t0\n")
play_until(function() local x, y = sim.actor_location(sim.clan_member(33).actor) return x == 500 and y == 100 end,
  "the puppet at its pose")
play_until(function() return status():match("\nleases=1\n") ~= nil end, "one lease")
sim.expect(sim.member_state(33).logic, false, "the puppet's logic is leased")
play_until(function()
  for _, text in ipairs(sim.hud_texts()) do if text.text == "HostPlayer" then return true end end
  return false
end, "the nameplate")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1, 60)
sim.expect(status(), "stopped\nrestored=1/1\nkeys_released=1", "stopped")
local state = sim.member_state(33)
assert(state.logic and state.actor_tick and state.update_enabled, "the puppet was given back")
sim.remove_run_directory(dir)
