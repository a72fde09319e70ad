-- The animation sample through the real PreUpdateAnimation hook and file worker: while the played
-- body walks at 200 units a second, local-pose.tsv carries its visual-state extension with the speed
-- (float A), walking state 1 and flag E set; once it stands, speed and state are 0 and float B keeps
-- the stride phase the walk ended in (300 units walked: half a stride turn, pi).
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir = common.run_directory()
local function read(name) return common.read_run_file(dir, name) end
local function play_until(check, what) common.play_until(check, what, status, 300) end
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end

-- The pose line's tokens, or nil while it has no extension.
local function extension()
  local tokens = {}
  for token in read("local-pose.tsv"):gmatch("[^\t\n]+") do tokens[#tokens + 1] = token end
  if #tokens ~= 18 then return nil end
  return {version = tokens[10], a = tonumber(tokens[11]), state = tokens[12], c = tokens[13], d = tokens[14],
          e = tokens[15], b = tonumber(tokens[16]), f = tokens[17], g = tokens[18]}
end
local function expect_sample(s, a, state, flag_e, what)
  assert(math.abs(s.a - a) < 0.01, what .. ": float A " .. s.a)
  sim.expect(s.version .. s.state .. s.c .. s.d .. s.e .. s.f .. s.g, "2" .. state .. "00" .. flag_e .. "00", what)
end

local w = sim.clan_world{members = {{id = 31, name = "Host", x = 0, y = 0}}, played = 31}
local body = sim.clan_member(31).actor
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase")

sim.walk(body, 1, 0, 200, 1.5)
local walking
play_until(function() walking = extension() return walking ~= nil and walking.state == "1" end, "a walking sample")
expect_sample(walking, 200, 1, 1, "walking")
assert(walking.b >= 0 and walking.b < 2 * math.pi, "stride phase " .. walking.b)

local standing
play_until(function() standing = extension() return standing ~= nil and standing.state == "0" end, "a standing sample")
expect_sample(standing, 0, 0, 0, "standing")
assert(math.abs(standing.b - math.pi) < 0.01, "the phase the walk ended in: " .. standing.b)
assert(tonumber(field("animation_captures")) > 60, "a sample every frame: " .. field("animation_captures"))
sim.expect(field("animation_faults"), "0", "every sample accepted")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1)
sim.remove_run_directory(dir)
