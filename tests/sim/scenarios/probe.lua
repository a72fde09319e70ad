-- tirramund_bridge_probe through the real binding: results, argument errors, and calls from
-- another thread.
local probe = assert(package.loadlib(sim.module_path, "tirramund_bridge_probe"))

sim.expect(probe(1, -2), "OK\t1\t-2", "probe 1, -2")
sim.expect(probe(math.maxinteger, math.mininteger),
           "OK\t9223372036854775807\t-9223372036854775808", "probe extremes")
sim.expect(probe(1, "2"), "ERROR: integer argument required", "string argument")
sim.expect(probe(1, 2.5), "ERROR: integer argument required", "float argument")
sim.expect(probe(1.0, 2), "ERROR: integer argument required", "integral float argument")
sim.expect(probe(1), "ERROR: integer argument required", "missing argument")
sim.expect(select("#", probe(3, 4)), 1, "one result")
sim.expect(probe(3, 4, 5), "OK\t3\t4", "extra argument ignored")
sim.expect(sim.on_script_thread(probe, 5, 6), "OK\t5\t6", "probe from a script thread")
sim.expect(sim.count(sim.captured_stderr(), "TirramundCoopNative:"), 0, "no debug line")
