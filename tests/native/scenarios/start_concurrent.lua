-- Starts from many script threads at the same moment: exactly one wins, one worker thread is started.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_stop", "native_status"})

local dir = common.run_directory()
local clan, player = common.clan_and_player()
local threads = sim.thread_count()

local results = sim.call_concurrently("tirramund_native_start", 16, clan, player, 4)
local won, refused = 0, 0
for _, result in ipairs(results) do
  if result == "OK queued" then
    won = won + 1
  elseif result == "ERROR: stop current native adapter first" then
    refused = refused + 1
  else
    error("unexpected start result: " .. tostring(result))
  end
end
sim.expect(won, 1, "starts that won")
sim.expect(refused, 15, "starts refused")
sim.expect(sim.thread_count(), threads + 1, "one worker thread")
sim.expect(x.native_status(), "queued")

-- Stops from many threads while running: all queue the one stop.
for _, result in ipairs(sim.call_concurrently("tirramund_native_stop", 8)) do
  sim.expect(result, "OK stop queued", "concurrent stop")
end
sim.tick(1)
sim.expect(x.native_status(), "stopped\nrestored=0/0\nkeys_released=1")
sim.remove_run_directory(dir)
