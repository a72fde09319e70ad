-- Starts that are refused install no hook and leave the previous state; the run directory rules.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_stop", "native_status"})

local clan, player = common.clan_and_player()
local unhooked = common.slots()
local threads = sim.thread_count()
local function refused(expected, label, game_player)
  sim.expect(x.native_start(clan, game_player or player, 4), expected, label)
  assert(common.same_slots(common.slots(), unhooked), label .. ": a hook was installed")
  sim.expect(sim.thread_count(), threads, label .. ": a thread was started")
  sim.expect(x.native_status(), "", label .. ": status changed")
end

local REQUIRED = "ERROR: TIRRAMUND_COOP_RUN directory required"
sim.set_environment("TIRRAMUND_COOP_RUN", nil)
refused(REQUIRED, "unset")
sim.set_environment("TIRRAMUND_COOP_RUN", "")
refused(REQUIRED, "empty")
local dir = sim.make_run_directory()
sim.set_environment("TIRRAMUND_COOP_RUN", dir .. "/missing")
refused(REQUIRED, "missing directory")
local file = io.open(dir .. "/plain-file", "w"); file:write("x"); file:close()
sim.set_environment("TIRRAMUND_COOP_RUN", dir .. "/plain-file")
refused(REQUIRED, "a file")

-- Arguments and objects are checked before the run directory.
sim.set_environment("TIRRAMUND_COOP_RUN", dir)
sim.expect(x.native_start(clan, player, 4294967296), "ERROR: uint32 member ID required", "member id")
sim.expect(x.native_start(65535, player, 4), "ERROR: valid object address required", "clan address")
local dead = sim.new_object("UGCGamePlayer", 64)
sim.retire_object(dead)
refused("ERROR: live clan UObject required", "retired game player", dead)

-- A patched function of the start group refuses with its group's message.
sim.patch_code(0x57B990, 0, 0x90)
refused("ERROR: bot following code identity required", "bot following identity")
sim.patch_code(0x57B990, 0, 0xFF)
-- A patched hooked function refuses at hook installation.
sim.patch_code(0x449100, 1, 0x24)
refused("ERROR: original combat code identity required", "hooked combat identity")
sim.patch_code(0x449100, 1, 0x25)

-- A symbolic link to a directory is followed.
os.execute("ln -s '" .. dir .. "' '" .. dir .. "-link'")
sim.set_environment("TIRRAMUND_COOP_RUN", dir .. "-link")
sim.expect(x.native_start(clan, player, 4), "OK queued", "linked run directory")
common.await_file(dir .. "/native-status.txt", "queued\n")
sim.expect(x.native_stop(), "OK stop queued")
sim.tick(1)
os.remove(dir .. "-link")
sim.remove_run_directory(dir)
