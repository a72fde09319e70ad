-- Each damage of the game image gives its identity message from the game-touching exports, while the
-- probe keeps working; the repaired image passes again.
local identity = assert(package.loadlib(sim.module_path, "tirramund_game_identity"))
local probe = assert(package.loadlib(sim.module_path, "tirramund_bridge_probe"))
local BUILD = "ERROR: Tirramund build 5495393 RSDS identity required"

local cases = {
  {"other_build_guid", BUILD},
  {"age_2", BUILD},
  {"debug_directory_size_27", BUILD},
  {"debug_directory_size_4096", BUILD},
  {"image_too_small", "ERROR: full Tirramund image required"},
  {"not_pe64", "ERROR: Tirramund PE64 image required"},
}
for _, case in ipairs(cases) do
  local damage, expected = case[1], case[2]
  sim.damage(damage)
  sim.expect(identity(), expected, damage)
  -- The identity is checked before the thread, so the message is the same from any thread.
  sim.expect(sim.on_script_thread(identity), expected, damage .. " from a script thread")
  sim.expect(probe(1, 2), "OK\t1\t2", "probe with " .. damage)
  sim.repair_image()
  sim.expect(identity(), "OK\t5495393\t37585D76-E3F0-4158-B7DC-3A7734DCB0D8\t1", "repaired after " .. damage)
end
