-- The shared argument readers through an export that takes object addresses and a member ID
-- (native start reads all three before anything else).
local start = assert(package.loadlib(sim.module_path, "tirramund_native_start"))

sim.expect(start(65536, 65536, 4294967296), "ERROR: uint32 member ID required", "member 2^32")
sim.expect(start(65536, 65536, -1), "ERROR: uint32 member ID required", "member -1")
sim.expect(start(65535, 65536, 1), "ERROR: valid object address required", "clan 65535")
sim.expect(start(65536, -1, 1), "ERROR: valid object address required", "player -1")
sim.expect(start(65536, 65536, "1"), "ERROR: integer argument required", "member as text")
-- 65536 passes the readers; the objects behind it are then refused as not live.
sim.expect(start(65536, 65536, 4294967295), "ERROR: live clan UObject required", "address 65536")
