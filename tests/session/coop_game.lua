-- A mod-style script for one stand-in game of a co-op session. It plays the part of the mod's Lua
-- scripts: it loads the save (a small clan world, the same in every game), names the world for the
-- seat lobby, loads the native module, starts it, then plays for a while walking the local player
-- now and then, and reports what it sees on standard output once every few frames:
--
--   report <frame> <status first line> <local member> <x> <y> <z> <walking 0/1> <id>:<x>,<y>,<z> ...
--
-- Arguments: role ("host" or "client"), seconds to play, walk speed (units per second).
-- TIRRAMUND_COOP_RUN must name the game's run directory (the launcher side sets it).

io.stdout:setvbuf("line")
local role, seconds, speed = arg[1], tonumber(arg[2] or "20"), tonumber(arg[3] or "150")
assert(role == "host" or role == "client", "role host or client required")

local FPS = 60
-- The save both games load: the host's clan. Member 11 is the one the save plays.
local MEMBERS = {
  {id = 11, name = "Arna", age = "adult", x = 0, y = 0, z = 100},
  {id = 12, name = "Bodvar", age = "adult", x = 600, y = 0, z = 100},
  {id = 13, name = "Ceinwen", age = "elder", x = 0, y = 600, z = 100},
  {id = 14, name = "Dagny", age = "child", x = 600, y = 600, z = 100},
}

local function export(name)
  local fn, err = package.loadlib(sim.module_path, "tirramund_" .. name)
  assert(fn, "loading " .. name .. ": " .. tostring(err))
  return fn
end

local start, status, stop = export("native_start"), export("native_status"), export("native_stop")
local run = assert(os.getenv("TIRRAMUND_COOP_RUN"), "TIRRAMUND_COOP_RUN required")

local world = sim.clan_world{members = MEMBERS, played = 11}
local f = assert(io.open(run .. "/world-base.txt", "wb"))
f:write("stand-in-valley")
f:close()

-- The host plays the save's member; a client waits for the seat its bridge's lobby gives it.
local result = start(world.clan, world.game_player, role == "host" and 11 or 0)
assert(result == "OK queued", "native start: " .. tostring(result))

local function first_line(text) return (text:match("^[^\n]*")) end
local function field(text, key) return text:match("\n" .. key .. "=([^\n]*)") end

-- Walk legs: a few seconds walking, a few standing; each game walks its own way.
local WALK_SECONDS, STAND_SECONDS = 2.5, 2.5
local legs = role == "host" and {{1, 0}, {0, 1}, {-1, 0}, {0, -1}} or {{0, 1}, {-1, 0}, {0, -1}, {1, 0}}
local leg, next_leg_frame = 0, nil

local total_frames = math.floor(seconds * FPS)
local frame = 0
while frame < total_frames do
  -- Six paced frames take five frame times; the pause makes it six, so the game runs at FPS.
  sim.tick(6, FPS)
  sim.sleep_ms(math.floor(1000 / FPS))
  frame = frame + 6
  local text = status()
  local phase = first_line(text)
  local pawn = sim.clan_pawn()
  local member = sim.clan_current_member()
  -- Walk only once the module plays the member this player was given.
  if phase == "active" and tonumber(field(text, "local_member")) == member then
    next_leg_frame = next_leg_frame or frame + FPS
    if frame >= next_leg_frame then
      leg = leg % #legs + 1
      sim.walk(pawn, legs[leg][1], legs[leg][2], speed, WALK_SECONDS)
      next_leg_frame = frame + math.floor((WALK_SECONDS + STAND_SECONDS) * FPS)
    end
  end
  local x, y, z = sim.actor_location(pawn)
  local parts = {string.format("report %d %s %d %.3f %.3f %.3f %d", frame, phase, member, x, y, z,
                               sim.walking(pawn) and 1 or 0)}
  for _, m in ipairs(MEMBERS) do
    local actor = sim.clan_member(m.id).actor
    if actor ~= 0 then
      local mx, my, mz = sim.actor_location(actor)
      parts[#parts + 1] = string.format("%d:%.3f,%.3f,%.3f", m.id, mx, my, mz)
    end
  end
  print(table.concat(parts, " "))
end

stop()
sim.tick(2, FPS)
print("final " .. (status():gsub("\n", " ")))
