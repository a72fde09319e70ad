#pragma once
// The one-time binding of the scripting host: its module must be loaded, its file must be the pinned
// build (SHA-256), the four methods must resolve and their first bytes must be the pinned prefixes.

#include <string_view>

#include "native/frame/lua_host_methods.hpp"

namespace tirramund::native {

// Written once to the debugger output when the host's module is absent or not the pinned file.
inline constexpr std::string_view kLuaHostDigestMessage =
    "TirramundCoopNative: requires pinned UE4SS 3.0.1 DLL SHA256.\n";

// The bound methods, binding on the first call (concurrent first calls wait for it). Null when
// the binding is not ready; it then stays not ready for the rest of the process.
const LuaHostMethods* lua_host_binding();

struct PinnedIdentity;

// One binding attempt against the given pinned values, without the once-guard and without the
// debug line; true and methods filled when ready. digest_failed tells why a false result came.
bool bind_lua_host(const PinnedIdentity& pinned, LuaHostMethods& methods, bool& digest_failed);

}  // namespace tirramund::native
