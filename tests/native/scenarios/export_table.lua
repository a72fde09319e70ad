-- Every one of the module's 18 exports loads from the built module by its name.
local common = dofile(arg[0]:match("^(.*)/") .. "/start_common.lua")
local names = {
  "bridge_probe", "checkpoint", "clan_records", "game_identity", "native_start", "native_status", "native_stop",
  "presentation_catalog", "select_member", "set_member_update", "spectator_start", "test_axis", "test_carry",
  "test_combat", "test_equipment", "test_modifier", "test_recruitment", "title_login",
}
sim.expect(#names, 18, "the export table")
for _, name in ipairs(names) do
  sim.expect(type(common.export("tirramund_" .. name)), "function", name)
end
