-- tirramund_presentation_catalog through the real export on the game thread: refused without an
-- active world, empty without items nearby, the 60 nearest of 70 items, and each item's world
-- object key: "p" for a placed item, "n" (and stable) for one spawned after the start, "d" for one
-- held in a registry container.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop", "presentation_catalog"})
local start, status, stop, catalog = x.native_start, x.native_status, x.native_stop, x.presentation_catalog

local dir = common.run_directory()
local w = sim.clan_world{members = {{id = 31, name = "Host", x = 0, y = 0}}, played = 31}
sim.expect(catalog(), "ERROR: active test world required", "before the start")

sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start")
for _ = 1, 60 do
  if status():match("^active\n") then break end
  sim.tick(1)
  sim.sleep_ms(5)
end
sim.expect(status():match("^active\n") ~= nil, true, "active")
sim.tick(4)
sim.expect(catalog(), "", "no items nearby")

local function lines(text)
  local t = {}
  for line in text:gmatch("([^\n]*)\n") do t[#t + 1] = line end
  return t
end
local function fields(line)
  local t = {}
  for part in (line .. "\t"):gmatch("([^\t]*)\t") do t[#t + 1] = part end
  return t
end

-- Seventy stones 60 to 4200 units away, one beyond 5000 and a stick nobody registered.
for i = 1, 70 do
  sim.spawn_item{definition = "Stone", path = string.format("/Game/Maps/Valley.Valley:Field.Stone_%d", i),
                 x = 60 * i, y = 0, z = 100}
end
sim.spawn_item{definition = "Stone", path = "/Game/Far.Stone_0", x = 6000, y = 0, z = 100}
sim.spawn_item{path = "/Game/Maps/Valley.Valley:Field.Stick_1", x = 10, y = 0, z = 100}
local listed = lines(catalog())
sim.expect(#listed, 60, "the 60 nearest")
local first = fields(listed[1])
sim.expect(first[1], "60", "nearest first: distance")
sim.expect(first[2], "Stone", "definition")
sim.expect(first[3]:match("^p%x+$") ~= nil, true, "a placed item's key: " .. first[3])
sim.expect(first[5] .. "," .. first[6] .. "," .. first[7], "60,0,100", "location")
sim.expect(first[8], "/Game/Maps/Valley.Valley:Field.Stone_1", "path")
sim.expect(fields(listed[60])[1], "3600", "the farthest listed")

-- Items close by: a 16-character path, one spawned now into the persistent level, one in a container.
sim.tick(2)
sim.spawn_item{definition = "Rock", path = "/Game/R.Rock_16c", x = 1, y = 0, z = 100}
sim.spawn_item{definition = "Berry", path = "/Game/Maps/Valley.Valley:PersistentLevel.Berry_C_7",
               x = 2, y = 0, z = 100}
local bag = sim.item_container(0, 0x1f, 0, 0xabc)
sim.spawn_item{definition = "Knife", path = "/Game/Maps/Valley.Valley:PersistentLevel.Knife_C_1",
               x = 3, y = 0, z = 100, container = bag}
local function keys()
  local t = {}
  for _, line in ipairs(lines(catalog())) do
    local f = fields(line)
    t[f[2]] = f[3]
  end
  return t
end
local k = keys()
sim.expect(k.Rock:match("^p%x+$") ~= nil, true, "16 characters give a placed key: " .. k.Rock)
sim.expect(k.Berry:match("^n31%-%d+%-%x+$") ~= nil, true, "spawned after the start: " .. k.Berry)
sim.expect(k.Knife, "d" .. "00000000" .. "0000001f" .. "00000000" .. "00000abc" .. "-0", "held in a container")
sim.tick(3)
sim.expect(keys().Berry, k.Berry, "the spawned item keeps its key")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1)
sim.remove_run_directory(dir)
