/*
 * Runs an export body between the Lua host and C++, turning its result or exception into one
 * string. Both functions are noexcept, so an exception escaping them would end the process.
 */
#include "native/frame/export_frame.hpp"

#include <exception>

#include "native/frame/lua_host_binding.hpp"

namespace tirramund::native {

std::string run_export_body(const LuaHostMethods& methods, lua_State* state, ExportBody body) noexcept {
    try {
        // The inner handlers build strings and can throw themselves, which is why a second try
        // surrounds them.
        try {
            LuaArguments arguments(methods, state);
            return body(arguments);
        } catch (const std::exception& error) {
            return std::string(error.what());
        } catch (...) {
            return std::string(kNativeHelperException);
        }
    } catch (...) {
        // Not even the message could be made (no memory); an empty result beats leaving the export.
        return std::string();
    }
}

int run_export(lua_State* state, ExportBody body) noexcept {
    const LuaHostMethods* methods = lua_host_binding();
    if (methods == nullptr) return 0;
    const LuaCell cell{state};
    const std::string result = run_export_body(*methods, state, body);
    // The view only points into result, which must outlive the set_string call.
    const LuaStringView view{result.data(), result.size()};
    methods->set_string(&cell, &view);
    return 1;
}

}  // namespace tirramund::native
