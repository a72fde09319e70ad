-- The outgoing presentation queue through the real audio hook and file worker: 70 sounds of the
-- played body, none acknowledged, leave the newest 64 in local-presentation.bin and count 6
-- overflows; a presentation-ack.txt naming the tenth one's sequence takes the first ten away.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local x = common.exports({"native_start", "native_status", "native_stop"})
local start, status, stop = x.native_start, x.native_status, x.native_stop

local dir, write, read = common.run_files()
local function play_until(check, what) common.play_until(check, what, status) end
local function field(key) return status():match("\n" .. key .. "=([^\n]*)") end

-- The records of local-presentation.bin in file order: {sequence, member, kind, name (sound cues)}.
local function queued()
  local bytes, at, records = read("local-presentation.bin"), 1, {}
  while at <= #bytes do
    local length = string.unpack("<I4", bytes, at)
    local record = bytes:sub(at + 4, at + 3 + length)
    assert(#record == length and record:sub(1, 4) == "TRG3", "a whole TRG3 record")
    local sequence, member, kind = string.unpack("<I8I4B", record, 5)
    local name = kind == 2 and string.unpack("<s2", record, 18) or nil
    records[#records + 1] = {sequence = sequence, member = member, kind = kind, name = name}
    at = at + 4 + length
  end
  return records
end
local function sounds_of(records)
  local sounds = {}
  for _, r in ipairs(records) do if r.kind == 2 then sounds[#sounds + 1] = r end end
  return sounds
end
-- Waits (up to about 2 s, no frames) until local-presentation.bin satisfies check.
local function await_queue(check, what)
  for _ = 1, 200 do
    if check(queued()) then return end
    sim.sleep_ms(10)
  end
  error("timed out waiting for " .. what)
end

local w = sim.clan_world{members = {{id = 31, name = "Host", x = 0, y = 0}}, played = 31}
local body = sim.clan_member(31).actor
sim.expect(start(w.clan, w.game_player, 31), "OK queued", "start")
play_until(function() return status():match("^active\n") ~= nil end, "the active phase")
-- The bridge acknowledges what is queued so far (the equipment snapshot).
play_until(function() return #queued() > 0 end, "the first equipment snapshot queued")
local before = queued()
write("presentation-ack.txt", tostring(before[#before].sequence))
await_queue(function(records) return #records == 0 end, "an empty queue")

-- No frame runs until the worker has written them: nothing else joins the queue meanwhile.
for i = 1, 70 do assert(sim.character_sound(body, "Step_" .. i) ~= 0, "the sound plays") end
local sounds
await_queue(function(records) sounds = records return #records == 64 end, "64 events in local-presentation.bin")
for i, r in ipairs(sounds) do
  sim.expect(r.name, "Step_" .. (i + 6), "the newest 64 sounds, oldest first")
  sim.expect(r.member, 31, "the played member's")
  if i > 1 then assert(r.sequence > sounds[i - 1].sequence, "sequences grow") end
end
-- The equipment snapshot is re-sent every 2 s and takes its place in the queue like any event.
play_until(function()
  local records = queued()
  return #records == 64 and field("presentation_overflows") == tostring(6 + #records - #sounds_of(records))
end, "the overflows counted")
sim.expect(field("sound_captures"), "70", "every sound captured")

write("presentation-ack.txt", tostring(sounds[10].sequence))
await_queue(function(records) return #sounds_of(records) == 54 end, "the acknowledged sounds taken away")
sim.expect(sounds_of(queued())[1].name, "Step_17", "the oldest unacknowledged one first")

sim.expect(stop(), "OK stop queued", "stop")
sim.tick(1)
sim.remove_run_directory(dir)
