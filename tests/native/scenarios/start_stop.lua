-- Native start and stop, start again: one set of hooks, one worker thread, the status text through
-- the export and native-status.txt.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "spectator_start", "native_stop", "native_status"})

sim.expect(x.native_status(), "", "status before any start")
sim.expect(x.native_stop(), "OK stopped", "stop while stopped")

local dir = common.run_directory()
local clan, player = common.clan_and_player()
local unhooked = common.slots()
local threads = sim.thread_count()

sim.expect(x.native_start(clan, player, 4), "OK queued", "first start")
sim.expect(x.native_status(), "queued", "status after start")
local hooked = common.slots()
for i = 1, #common.HOOKED_RVAS do
  assert(hooked[i] ~= unhooked[i], "hook " .. i .. " not installed")
end
sim.expect(sim.thread_count(), threads + 1, "one worker thread")
common.await_file(dir .. "/native-status.txt", "queued\n")

-- A second start while running changes nothing.
sim.expect(x.native_start(clan, player, 9), "ERROR: stop current native adapter first", "second start")
sim.expect(x.spectator_start(clan, player, 9), "ERROR: stop current native adapter first", "spectator start")
sim.expect(x.native_status(), "queued", "status after refused start")

-- The tick detour runs with the game's own tick: the world still advances.
local frames = sim.frames_ticked()
sim.tick(3)
sim.expect(sim.frames_ticked(), frames + 3, "game ticks pass through the detour")
-- Plain objects are no game being played: the adapter waits in member selection.
sim.expect(x.native_status(), "selecting\nphase=waiting_for_playing", "no stop without a request")

sim.expect(x.native_stop(), "OK stop queued", "stop while running")
sim.tick(1)
local stopped = "stopped\nrestored=0/0\nkeys_released=1"
sim.expect(x.native_status(), stopped, "status after stop")
common.await_file(dir .. "/native-status.txt", stopped .. "\n")
sim.expect(x.native_stop(), "OK stopped", "stop after stop")

-- The stop request left set by a stop while stopped is cleared by the next start.
sim.expect(x.spectator_start(clan, player, 4), "OK queued", "start again")
sim.tick(2)
sim.expect(x.native_status(), "selecting\nphase=waiting_for_playing", "a new start is not stopped by an old request")
assert(common.same_slots(common.slots(), hooked), "hooks created again")
sim.expect(sim.thread_count(), threads + 1, "still one worker thread")

-- A start in another run directory moves the worker there.
sim.expect(x.native_stop(), "OK stop queued")
sim.tick(1)
local other = common.run_directory()
sim.expect(x.native_start(clan, player, 4), "OK queued", "start in another directory")
common.await_file(other .. "/native-status.txt", "queued\n")
sim.expect(x.native_stop(), "OK stop queued")
sim.tick(1)

sim.remove_run_directory(dir)
sim.remove_run_directory(other)
