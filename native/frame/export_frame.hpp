#pragma once
// The frame every Lua-callable export runs through: the one-time binding of the scripting host's
// borrowed methods, the argument readers, one result string and the mapping of exceptions to it.
//
// An export is declared in its own source file with
//
//     TIRRAMUND_LUA_EXPORT(tirramund_bridge_probe, probe_body)
//
// where probe_body is `std::string probe_body(LuaArguments& args)`. The body reads its arguments
// strictly in order and returns the result; a std::exception's message becomes the result ("ERROR: ..."),
// any other exception the text kNativeHelperException. The name must be one of the export table's.

#include <string>
#include <string_view>

#include "native/frame/export_table.hpp"
#include "native/frame/lua_arguments.hpp"

struct lua_State;  // the module links no Lua; the state is only passed through

#if defined(_WIN32)
#define TIRRAMUND_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define TIRRAMUND_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace tirramund::native {

inline constexpr std::string_view kNativeHelperException = "ERROR: native helper exception";

using ExportBody = std::string (*)(LuaArguments& args);

// Binds the scripting host once (later calls wait for the first), runs body and hands its result to
// Lua. Returns the number of Lua results: 1, or 0 when the binding is not ready.
int run_export(lua_State* state, ExportBody body) noexcept;

// Runs body with the given methods and returns the result string the export would deliver; the
// exception mapping of run_export without the binding (used by run_export and by tests).
std::string run_export_body(const LuaHostMethods& methods, lua_State* state, ExportBody body) noexcept;

}  // namespace tirramund::native

#define TIRRAMUND_LUA_EXPORT(export_name, body)                                  \
    TIRRAMUND_MODULE_EXPORT int export_name(lua_State* state) {                  \
        static_assert(::tirramund::native::is_export_name(#export_name),         \
                      "not an entry of the export table");                       \
        return ::tirramund::native::run_export(state, body);                     \
    }
