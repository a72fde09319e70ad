-- Shared by the start, stop, hook, title login, checkpoint and adapter scenarios: loading the
-- module's exports, a run directory in the environment, and the live objects a start is given.

local common = {}

common.TICK_RVA = 0x16D4470
-- Game functions the detour table hooks, in table order.
common.HOOKED_RVAS = {
  0x16D4470, 0x147C910, 0x157F570, 0x168FEB0, 0x4429E0, 0x1DFBB20, 0x448F10,
  0x441DD0, 0x449100, 0x441370, 0x1E076D0, 0x6B7E50, 0x6B7EB0,
}

function common.export(name)
  local fn, err = package.loadlib(sim.module_path, name)
  assert(fn, "loading " .. name .. ": " .. tostring(err))
  return fn
end

function common.exports(names)
  local t = {}
  for _, name in ipairs(names) do t[name] = common.export("tirramund_" .. name) end
  return t
end

-- A fresh run directory named by TIRRAMUND_COOP_RUN.
function common.run_directory()
  local dir = sim.make_run_directory()
  sim.set_environment("TIRRAMUND_COOP_RUN", dir)
  return dir
end

function common.read(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local text = f:read("a")
  f:close()
  return text
end

-- Waits (up to about 2 s) until the file holds the expected text; the worker writes it within a cycle.
function common.await_file(path, expected)
  local text
  for _ = 1, 200 do
    text = common.read(path)
    if text == expected then return end
    sim.sleep_ms(10)
  end
  sim.expect(text, expected, path)
end

function common.slots()
  local t = {}
  for i, rva in ipairs(common.HOOKED_RVAS) do t[i] = sim.slot_target(rva) end
  return t
end

function common.same_slots(a, b)
  for i = 1, #common.HOOKED_RVAS do
    if a[i] ~= b[i] then return false end
  end
  return true
end

-- Writes a run-directory file whole, as its writer does: a temporary name, then a rename over it.
function common.write_run_file(dir, name, text)
  local f = assert(io.open(dir .. "/" .. name .. ".tmp", "wb"))
  f:write(text)
  f:close()
  assert(os.rename(dir .. "/" .. name .. ".tmp", dir .. "/" .. name))
end

-- A run-directory file's content; empty when it is missing.
function common.read_run_file(dir, name) return common.read(dir .. "/" .. name) or "" end

-- The scenario's run directory with its writer and reader of whole files by name.
function common.run_files()
  local dir = common.run_directory()
  return dir, function(name, text) common.write_run_file(dir, name, text) end,
    function(name) return common.read_run_file(dir, name) end
end

-- Plays frames about 60 per second until check() holds (at most frames of them, default 180); a
-- timeout raises, naming what was awaited and the module's status text.
function common.play_until(check, what, status, frames)
  for _ = 1, frames or 180 do
    if check() then return end
    sim.tick(1)
    sim.sleep_ms(17)
  end
  error("timed out waiting for " .. what .. "; status: " .. status())
end

-- Live clan and game player objects.
function common.clan_and_player()
  return sim.new_object("GCClan", 4096), sim.new_object("UGCGamePlayer", 4096)
end

return common
