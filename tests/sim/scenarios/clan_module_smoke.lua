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
