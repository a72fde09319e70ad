-- The carry, recruitment, equipment and combat laboratory exports from the mod's side: their
-- refusals without a run, in spectator mode and without the combat laboratory, then their
-- operations on the stand-in world of a host with combat-lab.request: stock items from an additive
-- definition's class, a mamba wounded and killed, a warthog's fight brought to its lethal outcome.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "spectator_start", "native_status", "native_stop", "test_carry",
  "test_recruitment", "test_equipment", "test_combat"})
local status, carry, recruitment, equipment, combat =
  x.native_status, x.test_carry, x.test_recruitment, x.test_equipment, x.test_combat

local dir, write = common.run_files()
local function play_until(check, what) common.play_until(check, what, status) end

local w = sim.clan_world{members = {
  {id = 51, name = "Lab", x = 0, y = 0}, {id = 52, name = "Kid", age = "child", x = 100, y = 0},
  {id = 53, name = "Stranger", available = false, x = 200, y = 0},
}, played = 51, animals = {
  {path = "/Game/Maps/Main.Main:PersistentLevel.Mamba_Character_C_1", x = 3000, y = 0, z = 100, health = 40},
  {path = "/Game/Maps/Main.Main:PersistentLevel.Warthog_Character_C_1", x = 3000, y = 2000, z = 100, health = 80},
}}

sim.expect(carry(52, 0), "ERROR: active carry test with socket 0..2 required", "carry before a run")
sim.expect(recruitment(0), "ERROR: active recruitment test required", "recruitment before a run")
sim.expect(equipment(0, 51), "ERROR: equipment laboratory required", "equipment before a run")
sim.expect(combat(2, 51), "ERROR: Combat laboratory required", "combat before a run")
sim.expect(recruitment(4294967296), "ERROR: uint32 member ID required", "member ID reader")

-- A spectator lists no recruitment.
sim.expect(x.spectator_start(w.clan, w.game_player, 0), "OK queued", "spectator start")
sim.expect(recruitment(0), "ERROR: active recruitment test required", "spectator")
sim.expect(x.native_stop(), "OK stop queued", "stop the spectator")
sim.tick(2)

-- Without combat-lab.request the equipment and combat laboratories refuse (this game hosts).
write("clock-control.tsv", "1\t1\t0\t0\t0\t0\t0\n")
sim.expect(x.native_start(w.clan, w.game_player, 0), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "active")
sim.expect(equipment(0, 51), "ERROR: equipment laboratory required", "no combat laboratory")
sim.expect(combat(2, 51), "ERROR: Combat laboratory required", "no combat laboratory")
sim.expect(carry(52, 3), "ERROR: active carry test with socket 0..2 required", "socket 3")

-- Recruitment: the roster's identities, then the observed outsider converted.
local listing = recruitment(0)
assert(listing:match("^51\t%d+\t2\t0\t%d+\t2\n52\t%d+\t1\t0\t%d+\t2\n53\t%d+\t2\t0\t%d+\t[01]\n$"), listing)
sim.expect(recruitment(99), "ERROR: unknown test outsider", "not in the roster")
sim.expect(recruitment(52), "ERROR: observed outsider required", "a member")
play_until(function() return status():match("\nobserved_outsiders=1\n") ~= nil end, "the outsider observed")
sim.expect(recruitment(53), "OK converted", "converted")
sim.expect(sim.member_status(53), 2, "a clan member now")
sim.expect(recruitment(53), "ERROR: observed outsider required", "no outsider any more")

-- Carrying the child on the back, in front, then putting it down.
sim.expect(carry(52, 0), "OK", "on the back")
sim.expect(carry(52, 1), "OK", "in front")
sim.expect(carry(52, 2), "OK", "put down")
sim.expect(x.native_stop(), "OK stop queued", "stop")
sim.tick(2)

-- The combat laboratory of a host.
sim.request_combat_lab(dir)
sim.expect(x.native_start(w.clan, w.game_player, 0), "OK queued", "laboratory start")
write("clock-control.tsv", "1\t1\t0\t0\t0\t0\t0\n")
play_until(function() return status():match("^active\n") ~= nil end, "active")
local mamba = sim.animal(1).actor
-- The host role arrives with the worker's next read of clock-control.tsv.
play_until(function() return equipment(3) ~= "ERROR: host equipment laboratory required" end, "the host role")
sim.expect(equipment(3), "OK removed attachment", "nothing attached, nothing left")
sim.expect(equipment(0, 99), "WAIT member", "no such member")
sim.expect(equipment(0, 51), ":::0|:::0", "empty hands")
sim.expect(equipment(9), "ERROR: equipment laboratory operation", "unknown operation")
sim.expect(equipment(1, mamba, 5), "ERROR: base item", "stock index 5")
sim.expect(equipment(1, mamba, 0), "skip", "not a default object")
-- An additive definition is the default object of its class, which names it.
local edge = sim.additive_definition("FlintEdge")
sim.expect(equipment(1, edge, 0), "ThinStick+FlintEdge", "a stock slot")
sim.expect(equipment(2, edge, 2), "OK equipped", "stock items equipped")
local _, first = sim.holds(51, 0)
local _, second = sim.holds(51, 1)
sim.expect(first .. "|" .. second, "SharpStick|Basalt", "stock items in hand")
local hands = equipment(0, 51)
assert(hands:match("^SharpStick:[^:|]+:FlintEdge:1|Basalt:[^:|]+::0$"), hands)
sim.expect(equipment(3), "OK removed attachment", "the attachment removed")
hands = equipment(0, 51)
assert(hands:match("^SharpStick:[^:|]+::0|Basalt:[^:|]+::0$"), hands)
sim.unload_definition("Basalt")
sim.expect(equipment(2, edge, 0), "ERROR: second hand", "Basalt not loaded")
sim.expect(combat(0, 0, 0, -10000001), "ERROR: test position", "far away")
sim.expect(combat(0, 10000001, 0), "ERROR: integer argument required", "every coordinate read first")
sim.expect(combat(0, 500, 250, 100), "OK teleport queued", "teleport")
local lx, ly = sim.actor_location(sim.clan_member(51).actor)
sim.expect(lx .. "," .. ly, "500.0,250.0", "placed")
sim.expect(combat(4, mamba), "health=40.000000", "mamba health")
sim.expect(combat(4, sim.clan_member(52).actor), "ERROR: loaded mamba required", "not a mamba")
sim.expect(combat(2, 51), "health=100.000000 wound=0", "member health")
sim.expect(combat(2, 99), "ERROR: alive clan member required", "no member")
sim.expect(combat(9, 51), "ERROR: laboratory combat command", "unknown combat operation")
sim.expect(combat(6, mamba), "health=30.000000", "wounded mamba")
sim.expect(combat(5, mamba), "health=0.000000", "mamba killed")
sim.expect(combat(5, mamba), "ERROR: living host animal required", "dead mamba")
sim.expect(combat(4, mamba), "dead", "dead mamba's health")
-- The host published both for the local member.
local function published(line)
  return common.read_run_file(dir, "presentation.log"):find(line, 1, true) ~= nil
end
play_until(function() return published("\tбой=4\tцель=51\tисход=0\tздоровье=30\n") end, "the wound published")
play_until(function() return published("\tбой=1\tцель=51\tисход=6\t") end, "the death published")
local clock = combat(7, 120)
assert(clock:match("^clock=%d+$"), clock)
sim.expect(combat(7, 301), "ERROR: laboratory clock offset", "offset too large")
sim.expect(combat(3, 51, mamba), "ERROR: current warthog encounter required", "no fight")

-- The warthog's own fight wounds the child (a blow, then its outcome: a wound of value 2).
local warthog = sim.animal(2).actor
sim.animal_attacks(2, 52)
play_until(function() return sim.animal(2).fighting == 0 end, "the child's fight")
sim.expect(combat(2, 52), "health=75.000000 wound=2", "a wounded child")

-- The warthog attacks the played member, and the fight comes to its lethal outcome.
for _, case in ipairs{
  {{51, edge, 0}, "ERROR: loaded animal required", "not an actor of a level"},
  {{99, warthog, 0}, "ERROR: alive clan member required", "no such member"},
} do
  sim.expect(combat(1, table.unpack(case[1])), case[2], case[3])
end
sim.sleep_ms(200)  -- past the rate limit of the death published above for this member and phase
local fights = sim.fights_started()
sim.expect(combat(1, 51, warthog, 0), "OK attack requested", "attack")
sim.expect(sim.fights_started(), fights + 1, "the game started the fight")
sim.expect(sim.animal(2).fighting, 51, "the warthog fights the member")
sim.expect(combat(3, 52, warthog), "ERROR: current warthog encounter required", "another member")
sim.expect(combat(3, 51, warthog), "OK native lethal outcome queued", "lethal outcome")
play_until(function() return sim.animal(2).fighting == 0 end, "the end of the fight")
local health, _, dead = sim.combat_state(51)
sim.expect(health .. "," .. tostring(dead), "0.0,true", "the member died")
sim.expect(combat(2, 51), "health=0.000000 wound=0", "the member's health")
-- The host published the fight: its start, the lethal outcome, its end.
play_until(function() return published("\tбой=3\tцель=51\t") end, "the end published")
assert(published("\tбой=0\tцель=51\tисход=0\t"), "the start published")
assert(published("\tбой=1\tцель=51\tисход=1\t"), "the lethal outcome published")

sim.expect(x.native_stop(), "OK stop queued", "stop")
sim.tick(2)
sim.remove_run_directory(dir)
