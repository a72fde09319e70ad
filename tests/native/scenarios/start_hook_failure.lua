-- A hook that cannot be created undoes the hooks created before it; a later start installs all.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_stop", "native_status"})

local dir = common.run_directory()
local clan, player = common.clan_and_player()
local unhooked = common.slots()
local threads = sim.thread_count()

-- The fifth hook's slot holds nothing to call: creating that hook fails.
local fifth = common.HOOKED_RVAS[5]
sim.set_slot_target(fifth, 0)
sim.expect(x.native_start(clan, player, 4), "ERROR: presentation hook creation failed", "creation failure")
local after = common.slots()
for i = 1, #common.HOOKED_RVAS do
  if i ~= 5 then sim.expect(after[i], unhooked[i], "hook " .. i .. " undone") end
end
sim.expect(x.native_status(), "", "nothing committed")
-- The status text is still empty, so a worker would write nothing: count the threads instead.
sim.expect(sim.thread_count(), threads, "no worker started")

-- Everything removed: the same hooks can be created now.
sim.set_slot_target(fifth, unhooked[5])
sim.expect(x.native_start(clan, player, 4), "OK queued", "start after repair")
for i, slot in ipairs(common.slots()) do
  assert(slot ~= unhooked[i], "hook " .. i .. " not installed")
end
sim.tick(1)
sim.expect(x.native_stop(), "OK stop queued")
sim.tick(1)
sim.remove_run_directory(dir)
