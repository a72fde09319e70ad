// The stand-in scripting host: the four Lua wrapper methods the native module borrows, exported under
// the host's mangled names. ELF cannot carry '@' in a name, so every '@' is spelled '$' (the module's
// POSIX symbol lookup asks for that spelling). They use the Windows x64 convention, `this` first.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

#include "sim/host/host_marker.hpp"

// Named (not anonymous) so the methods taking them keep external linkage.
namespace tirramund::sim::host {

struct LuaCell {
    lua_State* state;
};

struct StringView {
    const char* data;
    std::size_t size;
};

}  // namespace tirramund::sim::host

using tirramund::sim::host::LuaCell;
using tirramund::sim::host::StringView;

#define HOST_METHOD __attribute__((visibility("default"), ms_abi, used))

HOST_METHOD std::uint8_t host_is_integer(const LuaCell* self, std::int32_t index) __asm__(
    "\"?is_integer$Lua$LuaMadeSimple$RC$$QEBA_NH$Z\"");
HOST_METHOD std::int64_t host_get_integer(const LuaCell* self, std::int32_t index) __asm__(
    "\"?get_integer$Lua$LuaMadeSimple$RC$$QEBA_JH$Z\"");
HOST_METHOD void host_set_integer(const LuaCell* self, std::int64_t value) __asm__(
    "\"?set_integer$Lua$LuaMadeSimple$RC$$QEBAX_J$Z\"");
HOST_METHOD void host_set_string(const LuaCell* self, const StringView* text) __asm__(
    "\"?set_string$Lua$LuaMadeSimple$RC$$QEBAXV?$basic_string_view$DU?$char_traits$D$std$$$std$$$Z\"");

// Whether the stack slot holds an integer (a float with an integral value does not count).
std::uint8_t host_is_integer(const LuaCell* self, std::int32_t index) {
    return lua_isinteger(self->state, index) != 0 ? 1 : 0;
}

// The integer at the slot, which is then removed, so the next argument moves to its place.
std::int64_t host_get_integer(const LuaCell* self, std::int32_t index) {
    lua_State* state = self->state;
    if (lua_gettop(state) < index || index < 1) return 0;
    const lua_Integer value = lua_tointeger(state, index);
    lua_remove(state, index);
    return static_cast<std::int64_t>(value);
}

void host_set_integer(const LuaCell* self, std::int64_t value) {
    lua_pushinteger(self->state, static_cast<lua_Integer>(value));
}

// Pushes one string result.
void host_set_string(const LuaCell* self, const StringView* text) {
    lua_pushlstring(self->state, text->data, text->size);
}

// Keeps the marker's bytes in this file (see host_marker.hpp).
extern "C" __attribute__((visibility("default"), used)) const char* tirramund_sim_host_marker() {
    return tirramund::sim::kHostMarker;
}
