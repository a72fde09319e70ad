-- A player's hands and carried child through the real hooks and file worker: what the player picks
-- up shows in its hands_ line and goes out in presentation.log; eating it empties the hand and is
-- logged once more as the consumed item; carrying a child shows in carried_children_.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir = common.run_directory()
local function read(name) return common.read_run_file(dir, name) end
local function play_until(check, what) common.play_until(check, what, status, 300) end
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end
local function count(text, pattern) local n = 0 for _ in text:gmatch(pattern) do n = n + 1 end return n end

local w = sim.clan_world{members = {{id = 31, name = "Host", x = 0, y = 0}, {id = 32, name = "Pip", age = "child", x = 50, y = 0}},
  played = 31}
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase")
sim.expect(field("hands_31"), "::0|::0|::0", "empty hands")

local coconut = sim.place_item("Coconut", "Coconut_1", 20, 0, 100)
sim.pick_up(31, coconut, 0)
play_until(function() return (field("hands_31") or ""):match("^Coconut:p%x+:1|::0|::0$") ~= nil end, "the coconut in hand")
play_until(function() return read("presentation.log"):match("слот0=Coconut:p%x+") ~= nil end, "the snapshot logged")

sim.eat(31, 0)
play_until(function() return field("hands_31") == "::0|::0|::0" end, "the hand empty again")
sim.expect(sim.item_alive(coconut), false, "the coconut eaten")
play_until(function() return count(read("presentation.log"), "слот0=Coconut:") >= 2 end, "the consumed item logged")

sim.carry(31, 32)
play_until(function() return field("carried_children_31") == "0,32" end, "the child carried in front")
sim.put_down(32)
play_until(function() return field("carried_children_31") == "0,0" end, "the child put down")
sim.expect(field("presentation_faults"), "0", "no presentation fault")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1, 60)
sim.remove_run_directory(dir)
