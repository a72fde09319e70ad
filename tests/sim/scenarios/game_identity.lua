-- tirramund_game_identity on the game thread and from a script thread.
local identity = assert(package.loadlib(sim.module_path, "tirramund_game_identity"))
local OK = "OK\t5495393\t37585D76-E3F0-4158-B7DC-3A7734DCB0D8\t1"

sim.expect(identity(), OK, "on the game thread")
sim.expect(sim.on_script_thread(identity), "ERROR: ExecuteInGameThread required", "from a script thread")
sim.tick(3)
sim.expect(sim.frames_ticked(), 3, "frames")
sim.expect(identity(), OK, "after frames")

-- From a script thread through ExecuteInGameThread, as the mod's scripts do: it runs before the next
-- frame, on the game thread.
local answer
sim.on_script_thread(function()
  ExecuteInGameThread(function() answer = identity() end)
end)
sim.expect(answer, nil, "not run before the next frame")
sim.tick(1)
sim.expect(answer, OK, "through ExecuteInGameThread")
