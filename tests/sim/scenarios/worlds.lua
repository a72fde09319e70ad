-- Frames tick the current world, then every preview world, through UWorld::Tick at its offset; the
-- current world can be replaced as loading another save does.
local main = sim.world()
local preview = sim.new_world(true)
local idle = sim.new_world(false)
sim.tick(4)
sim.expect(sim.world_frames(main), 4, "current world frames")
sim.expect(sim.world_frames(preview), 4, "preview world frames")
sim.expect(sim.world_frames(idle), 0, "world not ticked")

sim.set_current_world(idle)
sim.tick(2)
sim.expect(sim.world_frames(idle), 2, "new current world")
sim.expect(sim.world_frames(main), 4, "old world no longer ticked")
sim.expect(sim.world_frames(preview), 6, "preview world still ticked")

local ok, message = pcall(sim.on_script_thread, sim.tick, 1)
sim.expect(ok, false, "tick off the game thread")
assert(message:find("game thread", 1, true), message)
