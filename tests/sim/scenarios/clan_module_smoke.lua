-- The real module on the clan world: it reads the clan's records, becomes active on the played
-- member, hands the player another member's body through the switch event, and leases a puppet.
local function export(name)
  local fn, err = package.loadlib(sim.module_path, "tirramund_" .. name)
  assert(fn, "loading " .. name .. ": " .. tostring(err))
  return fn
end
local start, stop, status = export("native_start"), export("native_stop"), export("native_status")
local select_member, clan_records = export("select_member"), export("clan_records")

local world = sim.clan_world{
  members = {
    {id = 11, name = "Ada", age = "adult", x = 0, y = 0, z = 100},
    {id = 12, name = "Bran", age = "elder", variant = 3, x = 400, y = 0, z = 100},
    {id = 13, name = "Eli", age = "child", available = false, x = 0, y = 400, z = 100},
  },
  played = 11,
}
local records = clan_records(world.clan)
local bran = sim.clan_member(12)
sim.expect(records:sub(1, 3), "11\t", "current member first")
assert(records:find("12\t" .. bran.actor .. "\t0\t3\t3\t1\n", 1, true), records)
assert(records:find("13\t%d+\t0\t1\t0\t0\n"), records)

local dir = sim.make_run_directory()
sim.set_environment("TIRRAMUND_COOP_RUN", dir)
sim.expect(start(world.clan, world.game_player, 11), "OK queued", "start")
local function tick_until(prefix, frames)
  for _ = 1, frames do
    sim.sleep_ms(16)
    sim.tick(1)
    if status():sub(1, #prefix) == prefix then return end
  end
  error("status never began with " .. prefix .. ": " .. status())
end
tick_until("active", 120)

-- A remote player's pose for Bran: the module takes his body with its leases and snaps it there.
local function write_file(path, text)
  local f = assert(io.open(path .. ".tmp", "wb"))
  f:write(text)
  f:close()
  assert(os.rename(path .. ".tmp", path))
end
write_file(dir .. "/remote-poses.tsv", "2\t1\t12\t600\t50\t100\t0\t45\t0\t0\n")
write_file(dir .. "/remote-nameplates.tsv", "12\tБран\n")
local function tick_for(ms)
  for _ = 1, ms // 16 do
    sim.sleep_ms(16)
    sim.tick(1)
  end
end
tick_for(400)
local bx, by, bz = sim.actor_location(bran.actor)
sim.expect(string.format("%.1f,%.1f,%.1f", bx, by, bz), "600.0,50.0,100.0", "puppet position")
-- In front of the played body's camera, so its nameplate is drawn: a shadow, then the name.
local texts = sim.hud_texts()
sim.expect(#texts, 2, "nameplate texts")
sim.expect(texts[2].text, "Бран", "nameplate")
assert(texts[1].x == texts[2].x + 1 and texts[1].y == texts[2].y + 1, "shadow offset")
assert(math.abs(texts[2].scale - 1.1) < 1e-6, "scale")
local leased = sim.member_state(12)
assert(not leased.update_enabled and not leased.actor_tick and not leased.movement_tick and not leased.logic
       and not leased.controller_tick, "leases taken")
sim.expect(leased.mesh_update, 0, "mesh update leased")
sim.expect(leased.roster_flag, 1, "roster flag leased")
assert(status():find("\nleases=1\n", 1, true), status())

sim.expect(stop(), "OK stop queued", "stop with a puppet")
sim.tick(1)
assert(status():find("^stopped\nrestored=1/1"), status())
local restored = sim.member_state(12)
assert(restored.update_enabled and restored.actor_tick and restored.movement_tick and restored.logic
       and restored.controller_tick, "leases restored")
sim.expect(restored.mesh_update, 1, "mesh update restored")
sim.expect(restored.roster_flag, 0, "roster flag restored")
os.remove(dir .. "/remote-poses.tsv")
os.remove(dir .. "/remote-nameplates.tsv")
sim.expect(start(world.clan, world.game_player, 11), "OK queued", "start again")
tick_until("active", 120)

sim.expect(select_member(world.clan, 13, world.game_player), "ERROR: select an adult or elder clan member", "child")
sim.expect(select_member(world.clan, 11, world.game_player), "OK", "the played member")
sim.expect(sim.pending_switches(), 0, "no handover for the played member")
sim.expect(select_member(world.clan, 12, world.game_player), "OK", "another member")
sim.expect(sim.reference_count(12), 2, "the event holds a reference")
sim.tick(4)
sim.expect(sim.clan_current_member(), 12, "the game handed the body over")
sim.expect(sim.reference_count(12), 1, "reference dropped")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1)
assert(status():find("^stopped"), status())
sim.remove_run_directory(dir)
print("clan module smoke passed")
