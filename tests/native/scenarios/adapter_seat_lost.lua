-- The seat lost through the real file worker: the bridge assigns member 32 and the body is handed
-- over; then the game switches the player to member 33 by itself. The module waits for a replacement,
-- and after a second tells the bridge in native-status.txt which seat it lost and what it plays now.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir, write, read = common.run_files()
local function play_until(check, what) common.play_until(check, what, status) end

local w = sim.clan_world{members = {
  {id = 31, name = "Host", x = 0, y = 0}, {id = 32, name = "Seat", x = 400, y = 0}, {id = 33, name = "Other", x = 300, y = 0},
}, played = 31}
write("assigned-member.txt", "32")
sim.expect(start(w.clan, w.game_player, 0), "OK queued", "start")
play_until(function() return status():match("^active\nlocal_member=32\n") ~= nil end, "the assigned body")

assert(sim.game_switch_player(33), "the game switches the player")
play_until(function() return status() == "selecting\nphase=waiting_replacement" end, "waiting for a replacement")
for _ = 1, 20 do sim.tick(1) sim.sleep_ms(17) end
sim.expect(status(), "selecting\nphase=waiting_replacement", "not lost before a second")
play_until(function() return status():match("^seat_lost\n") ~= nil end, "the seat lost")
sim.expect(status(), "seat_lost\n32\t0\nunconfirmed_member=33", "the lost seat and the member played now")
common.await_file(dir .. "/native-status.txt", "seat_lost\n32\t0\nunconfirmed_member=33\n")
sim.expect(read("local-pose.tsv"), "", "no pose is published for the seat's member meanwhile")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1)
assert(status():match("^stopped\n"), status())
sim.remove_run_directory(dir)
