#pragma once
// The scripting host (UE4SS 3.0.1, module "UE4SS.dll"): the four methods of RC::LuaMadeSimple::Lua a
// loaded plugin may borrow, under the names the host's module exports them (MSVC decoration). Each
// takes `this` first: a Lua wrapper whose first word is its lua_State.

#include <cstddef>

namespace tirramund::sim::engine::scripting_host {

inline constexpr const char* kModuleName = "UE4SS.dll";

// bool is_integer(int index) const
inline constexpr const char* kIsInteger = "?is_integer@Lua@LuaMadeSimple@RC@@QEBA_NH@Z";
// int64_t get_integer(int index) const (pops the value)
inline constexpr const char* kGetInteger = "?get_integer@Lua@LuaMadeSimple@RC@@QEBA_JH@Z";
// void set_integer(int64_t value) const
inline constexpr const char* kSetInteger = "?set_integer@Lua@LuaMadeSimple@RC@@QEBAX_J@Z";
// void set_string(std::string_view value) const (the view is passed by address)
inline constexpr const char* kSetString =
    "?set_string@Lua@LuaMadeSimple@RC@@QEBAXV?$basic_string_view@DU?$char_traits@D@std@@@std@@@Z";

// How many first bytes of each method a plugin may compare before calling it.
inline constexpr std::size_t kSetStringPrefix = 11;
inline constexpr std::size_t kIsIntegerPrefix = 12;
inline constexpr std::size_t kGetIntegerPrefix = 24;
inline constexpr std::size_t kSetIntegerPrefix = 8;

}  // namespace tirramund::sim::engine::scripting_host
