-- tirramund-sim: --no-host
-- Without the scripting host's module the exports return nothing and the debug line comes once.
local probe = assert(package.loadlib(sim.module_path, "tirramund_bridge_probe"))
sim.expect(select("#", probe(1, 2)), 0, "first call")
sim.expect(select("#", probe(1, 2)), 0, "second call")
sim.expect(sim.count(sim.captured_stderr(), "TirramundCoopNative: requires pinned UE4SS 3.0.1 DLL SHA256.\n"), 1,
           "debug lines")
