-- The laboratory from the mod's side, with the real hooks and file worker: test-command.tsv drives
-- the played character (a held W walks it, a move command moves it), and the axis and modifier
-- exports with their refusals.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop", "test_axis", "test_modifier"})
local status, axis, modifier = x.native_status, x.test_axis, x.test_modifier

local dir, write = common.run_files()
local function play_until(check, what, frames) common.play_until(check, what, status, frames) end
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end

local w = sim.clan_world{members = {{id = 41, name = "Lab", x = 0, y = 0}, {id = 42, name = "Other", x = 900, y = 0}},
  played = 41}
local actor = sim.clan_member(41).actor

-- Before a run nothing is active.
sim.expect(axis(0, 1000), "ERROR: bounded active test input required", "axis before a run")
sim.expect(modifier(0, 100), "ERROR: active modifier test with duration 0..5000 required", "modifier before a run")

sim.expect(x.native_start(w.clan, w.game_player, 0), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "active")

-- Argument checks come before the run's state.
sim.expect(axis(0, 100001), "ERROR: bounded active test input required", "axis value out of bounds")
sim.expect(axis(2, 0), "ERROR: bounded active test input required", "axis 2")
sim.expect(axis(0, "x"), "ERROR: integer argument required", "axis value not an integer")
sim.expect(modifier(2, 100), "ERROR: active modifier test with duration 0..5000 required", "modifier 2")
sim.expect(modifier(0, 5001), "ERROR: active modifier test with duration 0..5000 required", "modifier too long")
local off = sim.on_script_thread(function() return axis(0, 0) .. "|" .. modifier(0, 0) end)
sim.expect(off, "ERROR: ExecuteInGameThread required|ERROR: ExecuteInGameThread required", "script thread")

-- Axis 0 turns the played character by the value in thousandths.
sim.expect(axis(0, 90000), "OK axis handled", "axis 0")
local _, yaw = sim.actor_rotation(actor)
sim.expect(math.floor(yaw + 0.5), 90, "turned by 90 degrees")
sim.expect(axis(1, -100000), "OK axis handled", "axis 1 at its bound")

-- Modifier 0 holds J until its time is over; duration 0 only releases.
sim.expect(modifier(0, 0), "OK released", "nothing held")
sim.expect(modifier(0, 200), "OK pressed", "modifier 0")
sim.expect(sim.held_keys(), "J", "J held")
sim.expect(modifier(1, 5000), "OK pressed", "modifier 1 replaces modifier 0")
sim.expect(sim.held_keys(), "H", "J released first")
sim.expect(modifier(1, 0), "OK released", "release")
sim.expect(sim.held_keys(), "", "nothing held")
sim.expect(modifier(0, 100), "OK pressed", "modifier 0 again")
play_until(function() return sim.held_keys() == "" end, "the tick releasing J")

-- A held W from the command file walks the character along its yaw (now +y).
local _, y0 = sim.actor_location(actor)
write("test-command.tsv", "1\tkey\t0.5\tW\n")
play_until(function() return field("key_presses") == "1" end, "the key press")
play_until(function() return field("key_releases") == "1" end, "the key release after 0.5 s")
local _, y1 = sim.actor_location(actor)
assert(y1 - y0 > 50, "the held W walked the character: " .. (y1 - y0))
sim.expect(field("held_key"), "-", "no key held")
sim.expect(field("test_sequence"), "1", "test sequence")

-- A move command moves it for its duration and then stops.
write("test-command.tsv", "2 move 0.3 1 0 0 1\n")
play_until(function() return field("test_sequence") == "2" end, "the move command")
play_until(function() return tonumber(field("input_calls")) > 0 end, "movement input")
for _ = 1, 25 do sim.tick(1) sim.sleep_ms(17) end
local calls = field("input_calls")
local x2 = sim.actor_location(actor)
sim.tick(10)
sim.expect(field("input_calls"), calls, "no input after the move's end")
sim.expect(sim.actor_location(actor), x2, "standing still")
assert(x2 > 40, "moved along +x: " .. x2)

-- Dead key metadata refuses the axis.
sim.drop_key_details("1")
sim.expect(axis(1, 10), "ERROR: test axis metadata required", "dead axis metadata")

sim.expect(x.native_stop(), "OK stop queued", "stop")
sim.tick(2)
sim.expect(axis(0, 0), "ERROR: bounded active test input required", "axis after the run")
sim.remove_run_directory(dir)
