-- Title login: refused while the adapter runs and for a title screen that does not take input;
-- queued, then performed by the game's own function on the next game-thread tick.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_stop", "native_status", "title_login"})

local TITLE_LOGIN_RVA = 0x7C84A0
local RESOLVER_RVA = 0xADCE10
local INACTIVE = "ERROR: active title input widget required"

local dir = common.run_directory()
local clan, player = common.clan_and_player()
local widget = sim.title_widget()

sim.expect(x.native_start(clan, player, 4), "OK queued")
sim.expect(x.title_login(widget), "ERROR: title state required", "while running")
sim.expect(x.native_status(), "queued", "refused login changes nothing")
sim.expect(x.native_stop(), "OK stop queued")
sim.tick(1)
local stopped = x.native_status()

-- Each broken field of the active-input check refuses before anything is queued.
local cases = {
  {"hidden", 1},
  {"input_active", 0},
  {"input_handler", 0},
  {"owner", 0},
  {"active_widget", sim.new_object("TitleScreenWidget", 1024)},
  {"active_widget", 0},
}
for _, case in ipairs(cases) do
  local broken = sim.title_widget()
  sim.set_title_state(broken, case[1], case[2])
  sim.expect(x.title_login(broken), INACTIVE, case[1] .. " = " .. case[2])
end
sim.expect(x.title_login(65535), "ERROR: valid object address required", "address")
local gone = sim.title_widget()
sim.retire_object(gone)
sim.expect(x.title_login(gone), "ERROR: live clan UObject required", "retired widget")
sim.patch_code(RESOLVER_RVA, 8, 0x90)
sim.expect(x.title_login(widget), INACTIVE, "resolver identity")
sim.patch_code(RESOLVER_RVA, 8, 0xCC)
sim.patch_code(TITLE_LOGIN_RVA, 8, 0x90)
sim.expect(x.title_login(widget), "ERROR: title login code identity required", "login identity")
sim.patch_code(TITLE_LOGIN_RVA, 8, 0xCC)
sim.expect(x.native_status(), stopped, "refusals leave the stopped status")
sim.expect(sim.title_logins(widget), 0, "nothing logged in by a refusal")

-- Queued now, performed on the next tick with a second argument 0.
sim.expect(x.title_login(widget), "OK title login queued", "queued")
sim.expect(x.native_status(), "queued title login", "status while queued")
sim.expect(sim.title_logins(widget), 0, "not before the tick")
common.await_file(dir .. "/native-status.txt", "queued title login\n")
sim.tick(1)
local count, argument = sim.title_logins(widget)
sim.expect(count, 1, "logged in on the tick")
sim.expect(argument, 0, "second argument")
sim.expect(x.native_status(), "OK title login invoked on game thread", "status after the login")
sim.tick(2)
sim.expect(sim.title_logins(widget), 1, "consumed exactly once")

-- The widget stopped taking input between the queueing and the tick.
sim.expect(x.title_login(widget), "OK title login queued")
sim.set_title_state(widget, "hidden", 1)
sim.tick(1)
sim.expect(x.native_status(), INACTIVE, "checked again on the game thread")
sim.expect(sim.title_logins(widget), 1, "no login for a hidden widget")
sim.set_title_state(widget, "hidden", 0)

-- A login that faults inside the game becomes the status text, never a crash.
sim.expect(x.title_login(widget), "OK title login queued")
sim.title_login_faults(true)
sim.tick(1)
sim.title_login_faults(false)
sim.expect(x.native_status(), "ERROR: title login access fault", "access fault")

-- A start after a title login works as usual.
sim.expect(x.native_start(clan, player, 4), "OK queued", "start after title login")
sim.expect(x.native_stop(), "OK stop queued")
sim.tick(1)
sim.remove_run_directory(dir)
