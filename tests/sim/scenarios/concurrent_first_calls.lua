-- The binding runs once even when the first calls of the process come from many threads at once:
-- every one of them waits for it and gets its result.
local results = sim.call_concurrently("tirramund_bridge_probe", 16, 7, -7)
sim.expect(#results, 16, "results")
for i, result in ipairs(results) do sim.expect(result, "OK\t7\t-7", "thread " .. i) end
