#pragma once
// The four methods borrowed from the scripting host's Lua wrapper class, as the module calls them.
//
// Each takes, as `this`, a Lua wrapper cell: an 8-byte object whose only word is the lua_State.
// The methods read nothing else from it.

#include <cstddef>
#include <cstdint>

#include "platform/game_call.hpp"

struct lua_State;

namespace tirramund::native {

struct LuaCell {
    lua_State* state;
};
static_assert(sizeof(LuaCell) == 8);

// The string_view the host's set_string receives by pointer.
struct LuaStringView {
    const char* data;
    std::size_t size;
};

using IsIntegerMethod = platform::GameFunction<std::uint8_t, const LuaCell*, std::int32_t>;
using GetIntegerMethod = platform::GameFunction<std::int64_t, const LuaCell*, std::int32_t>;
using SetIntegerMethod = platform::GameFunction<void, const LuaCell*, std::int64_t>;
using SetStringMethod = platform::GameFunction<void, const LuaCell*, const LuaStringView*>;

struct LuaHostMethods {
    IsIntegerMethod is_integer = nullptr;
    GetIntegerMethod get_integer = nullptr;
    SetIntegerMethod set_integer = nullptr;  // resolved and verified, never called
    SetStringMethod set_string = nullptr;
};

// Exact exported names of the methods in the scripting host's module.
inline constexpr const char* kLuaHostModuleName = "UE4SS.dll";
inline constexpr const char* kIsIntegerName = "?is_integer@Lua@LuaMadeSimple@RC@@QEBA_NH@Z";
inline constexpr const char* kGetIntegerName = "?get_integer@Lua@LuaMadeSimple@RC@@QEBA_JH@Z";
inline constexpr const char* kSetIntegerName = "?set_integer@Lua@LuaMadeSimple@RC@@QEBAX_J@Z";
inline constexpr const char* kSetStringName =
    "?set_string@Lua@LuaMadeSimple@RC@@QEBAXV?$basic_string_view@DU?$char_traits@D@std@@@std@@@Z";

// Widths of the code prefixes compared for each method.
inline constexpr std::size_t kSetStringPrefixWidth = 11;
inline constexpr std::size_t kIsIntegerPrefixWidth = 12;
inline constexpr std::size_t kGetIntegerPrefixWidth = 24;
inline constexpr std::size_t kSetIntegerPrefixWidth = 8;

}  // namespace tirramund::native
