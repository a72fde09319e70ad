-- A spectator through the real hooks and file worker. First a normal run publishes the played body's
-- skeleton in local-avatar.bin, as the host's game would; the body then walks on to another stance.
-- A spectator run on the same member follows the host's poses in remote-poses.tsv with its own body
-- (without leases), and the host's skeleton from remote-avatar-31.bin replaces the body's own stance.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "spectator_start", "native_status", "native_stop"})
local status, stop = x.native_status, x.native_stop

local dir, write, read = common.run_files()
local function play_until(check, what) common.play_until(check, what, status, 300) end
local function play_ms(ms) for _ = 1, ms // 17 do sim.tick(1) sim.sleep_ms(17) end end
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end
-- Largest difference between two flat bone lists (nil when their lengths differ).
local function bone_difference(a, b)
  if #a ~= #b then return nil end
  local largest = 0
  for i = 1, #a do largest = math.max(largest, math.abs(a[i] - b[i])) end
  return largest
end

local w = sim.clan_world{members = {{id = 31, name = "Host", x = 0, y = 0}}, played = 31}
local body = sim.clan_member(31).actor

-- The host's skeleton: a stance the walk ended in, captured by a normal run.
sim.expect(x.native_start(w.clan, w.game_player, 31), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase")
sim.walk(body, 1, 0, 200, 0.25)
play_ms(500)
local host_bones = sim.shown_bones(body)
play_until(function() return tonumber(field("bone_captures")) > 0 end, "a bone capture")
play_ms(200)
local blob = read("local-avatar.bin")
assert(blob:sub(1, 4) == "TRB1", "a bone snapshot in local-avatar.bin")
sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1)

-- The body's own stance now differs from the host's.
sim.walk(body, 1, 0, 200, 0.15)
play_ms(300)
local own_bones = sim.shown_bones(body)
assert(bone_difference(own_bones, host_bones) > 0.05, "the walk changed the stance")

local bx, by, bz = sim.actor_location(body)
sim.expect(x.spectator_start(w.clan, w.game_player, 31), "OK queued", "spectator start")
play_until(function() return status():match("^active\nlocal_member=31\nspectating=1\n") ~= nil end, "spectating")
write("remote-avatar-31.bin", blob)
write("remote-poses.tsv", string.format("1\t5\t31\t%.3f\t%.3f\t%.3f\t0\t0\t0\t0\n", bx + 200, by, bz))
play_until(function() return field("host_pose_sequence") == "5" end, "the host's pose taken")
write("remote-poses.tsv", string.format("1\t6\t31\t%.3f\t%.3f\t%.3f\t0\t90\t0\t0\n", bx + 500, by, bz))
play_until(function() local px = sim.actor_location(body) return math.abs(px - (bx + 500)) < 0.01 end,
  "the body at the host's latest pose")
local _, yaw = sim.actor_rotation(body)
assert(math.abs(yaw - 90) < 0.01, "the body turned with the host: " .. yaw)
sim.expect(field("host_pose_sequence"), "6", "the latest host pose")
assert(sim.member_state(31).logic, "no lease on the spectator's own body")

play_until(function() return tonumber(field("host_bone_updates")) > 0 end, "the host's bones applied")
play_ms(150)
local shown = sim.shown_bones(body)
-- Within what TRB1 keeps of a translation (1/16 unit) and a quaternion component.
assert(bone_difference(shown, host_bones) < 0.04, "the body shows the host's stance")
assert(bone_difference(shown, own_bones) > 0.05, "not its own")
sim.expect(field("bone_faults"), "0", "no bone fault")
play_until(function() return read("native-status.txt"):match("\nhost_bone_updates=[1-9]") ~= nil end,
  "the updates in native-status.txt")

sim.expect(stop(), "OK stop queued", "stop the spectator")
sim.tick(1)
assert(status():match("^stopped\n"), status())
sim.remove_run_directory(dir)
