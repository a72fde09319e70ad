-- tirramund-sim: --damaged-host
-- A scripting-host file one byte off: the binding is never ready, so every export returns nothing,
-- from every thread, and the debug line is written exactly once.
local probe = assert(package.loadlib(sim.module_path, "tirramund_bridge_probe"))
local identity = assert(package.loadlib(sim.module_path, "tirramund_game_identity"))

sim.expect(select("#", probe(1, 2)), 0, "probe results")
sim.expect(select("#", identity()), 0, "identity results")
sim.expect(select("#", sim.on_script_thread(probe, 1, 2)), 0, "probe results from a script thread")
local results = sim.call_concurrently("tirramund_bridge_probe", 8, 1, 2)
for i = 1, 8 do sim.expect(results[i], nil, "concurrent call " .. i) end
sim.expect(sim.count(sim.captured_stderr(), "TirramundCoopNative: requires pinned UE4SS 3.0.1 DLL SHA256.\n"), 1,
           "debug lines")
