-- Helpers for scenarios on the clan world (load with dofile; not a scenario of its own).
-- The standard clan is the same in every game of a session, as the host's save shared with clients.
local clan = {}

-- Members: 11 and 12 adults, 13 an elder, 14 an unavailable adult, 15 a child, 16 without a body.
function clan.standard_members()
  return {
    {id = 11, name = "Ada", age = "adult", variant = 1, x = 0, y = 0, z = 100},
    {id = 12, name = "Bran", age = "adult", variant = 2, x = 600, y = 50, z = 100},
    {id = 13, name = "Cael", age = "elder", x = -600, y = 0, z = 100},
    {id = 14, name = "Dara", age = "adult", available = false, x = 0, y = 600, z = 100},
    {id = 15, name = "Eli", age = "child", x = 0, y = -600, z = 100},
    {id = 16, name = "Fen", spawned = false},
  }
end

-- Builds this game's clan world with the standard members, played member 11 unless told otherwise.
function clan.standard_world(played)
  return sim.clan_world{members = clan.standard_members(), played = played or 11}
end

function clan.export(name)
  local fn, err = package.loadlib(sim.module_path, "tirramund_" .. name)
  assert(fn, "loading " .. name .. ": " .. tostring(err))
  return fn
end

-- Writes a run-directory file whole, as the bridge does (temporary name, then rename).
function clan.write_file(path, text)
  local f = assert(io.open(path .. ".tmp", "wb"))
  f:write(text)
  f:close()
  assert(os.rename(path .. ".tmp", path))
end

-- Frames at about 60 per second for ms milliseconds of real time (the module's cycles use real time).
function clan.tick_for(ms)
  for _ = 1, math.max(1, ms // 16) do
    sim.sleep_ms(16)
    sim.tick(1)
  end
end

-- Frames until status() begins with prefix, at most frames of them; an error names the last status.
function clan.tick_until(status, prefix, frames)
  for _ = 1, frames do
    sim.sleep_ms(16)
    sim.tick(1)
    if status():sub(1, #prefix) == prefix then return end
  end
  error("status never began with " .. prefix .. ": " .. status(), 2)
end

-- "x,y,z" of an actor with one decimal, for comparing positions.
function clan.position(actor)
  local x, y, z = sim.actor_location(actor)
  return string.format("%.1f,%.1f,%.1f", x, y, z)
end

return clan
