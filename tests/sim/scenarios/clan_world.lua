-- The clan world from a scenario: build a clan, read members and bodies, walk the played body,
-- let the game switch the player, replace a body, and read tick switches and the HUD.
local world = sim.clan_world{
  members = {
    {id = 11, name = "Ada", age = "adult", x = 0, y = 0, z = 100},
    {id = 12, name = "Bran", age = "elder", variant = 3, x = 400, y = 0, z = 100, yaw = 90},
    {id = 13, name = "Eli", age = "child", available = false},
    {id = 14, name = "Fen", spawned = false},
  },
  played = 11,
}
assert(world.clan ~= 0 and world.game_player ~= 0 and world.hud ~= 0, "clan world addresses")
sim.expect(#sim.clan_member_ids(), 4, "members")
sim.expect(sim.clan_current_member(), 11, "current member")
local ada, bran, fen = sim.clan_member(11), sim.clan_member(12), sim.clan_member(14)
sim.expect(sim.clan_pawn(), ada.actor, "played body")
sim.expect(fen.actor, 0, "unspawned member has no body")
sim.expect(sim.clan_member(99), nil, "unknown member")
local _, yaw = sim.actor_rotation(bran.actor)
assert(math.abs(yaw - 90) < 1e-3, "yaw " .. yaw)

-- Walking: 200 units/s along +x for half a second, frames of 1/60 s.
sim.walk(ada.actor, 1, 0, 200, 0.5)
sim.tick(15)
local x = sim.actor_location(ada.actor)
assert(math.abs(x - 50) < 0.01, "walked to " .. x)
assert(sim.walking(ada.actor), "still walking")
sim.tick(30)
x = sim.actor_location(ada.actor)
assert(math.abs(x - 100) < 0.01, "walk ended at " .. x)
assert(not sim.walking(ada.actor), "walk over")

-- Placing, tick switches and the clan's update list.
sim.place_actor(bran.actor, 10, 20, 30, 0, 45, 0)
local bx, by, bz = sim.actor_location(bran.actor)
sim.expect(bx + by + bz, 60.0, "placed")
local ticks = sim.tick_state(bran.actor)
assert(ticks.actor_tick and ticks.movement_tick and ticks.logic and ticks.controller_tick, "everything ticks")
assert(sim.update_enabled(12), "clan updates Bran")
sim.expect(sim.reference_count(12), 1, "member reference")

-- The game switches the player by itself; a replaced body is a new actor.
assert(sim.game_switch_player(12), "switch")
sim.expect(sim.clan_current_member(), 12, "switched member")
sim.expect(sim.clan_pawn(), bran.actor, "switched body")
local new_body = sim.replace_body(12)
assert(new_body ~= bran.actor, "new actor")
sim.expect(sim.clan_pawn(), new_body, "the player keeps the replaced body")
sim.expect(sim.clan_member(12).actor, new_body, "member's body")

-- Without the module nothing is drawn, but the HUD draws each frame.
sim.tick(1)
sim.expect(#sim.hud_texts(), 0, "texts")
sim.expect(sim.hud_text_total(), 0, "text total")

local ok, message = pcall(sim.walk, 12345, 1, 0, 100, 1)
sim.expect(ok, false, "walking a non-actor")
assert(message:find("live character required", 1, true), message)
ok, message = pcall(sim.clan_world, {members = {{id = 1}}})
sim.expect(ok, false, "second clan world")
ok, message = pcall(sim.clan_member, 0)
sim.expect(ok, false, "member ID 0")
local ada_state = sim.member_state(11)
assert(ada_state.update_enabled and ada_state.actor_tick and ada_state.logic and ada_state.controlled, "Ada's state")
sim.expect(ada_state.mesh_update, 1, "mesh update byte")
sim.expect(ada_state.roster_flag, 0, "roster flag")
sim.expect(sim.member_state(14).actor_tick, nil, "an unspawned member has no body state")
sim.set_custom_animation(ada.actor, true)
assert(sim.custom_animation_playing(ada.actor), "custom animation")
sim.break_custom_animation(ada.actor)
assert(not sim.custom_animation_playing(ada.actor), "no holder, nothing plays")
print("clan world scenario passed")
