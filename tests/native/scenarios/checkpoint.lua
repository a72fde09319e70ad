-- Save checkpoint: only on the game thread, only for the clan the current world's save manager manages.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"checkpoint"})

local SAVE_REQUEST_RVA = 0x73C480
local NO_MANAGER = "ERROR: active save manager required"
local clan = sim.new_object("GCClan", 4096)
local other_clan = sim.new_object("GCClan", 4096)

sim.expect(x.checkpoint(clan), NO_MANAGER, "no save manager")
local manager = sim.save_manager(other_clan)
sim.expect(x.checkpoint(clan), NO_MANAGER, "a save manager of another clan")
sim.expect(sim.save_requests(manager), 0, "nothing saved for a refusal")

manager = sim.save_manager(clan)
sim.expect(x.checkpoint(clan), "OK", "the managed clan")
local count, kind = sim.save_requests(manager)
sim.expect(count, 1, "one save request")
sim.expect(kind, 7, "save kind")

sim.expect(sim.on_script_thread(x.checkpoint, clan), "ERROR: ExecuteInGameThread required", "off the game thread")
local gone = sim.new_object("GCClan", 64)
sim.retire_object(gone)
sim.expect(x.checkpoint(gone), "ERROR: live clan UObject required", "retired clan")
sim.expect(x.checkpoint(65535), "ERROR: valid object address required", "address")

sim.patch_code(SAVE_REQUEST_RVA, 10, 0x90)
sim.expect(x.checkpoint(clan), "ERROR: save request requires inspection", "patched save request")
sim.patch_code(SAVE_REQUEST_RVA, 10, 0xCC)
sim.expect(sim.save_requests(manager), 1, "no request from a refused checkpoint")
sim.expect(x.checkpoint(clan), "OK", "works again")
sim.expect(sim.save_requests(manager), 2)
