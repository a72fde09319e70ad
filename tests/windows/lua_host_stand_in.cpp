// The scripting host's module for the native module test, loaded as UE4SS.dll: the four methods of
// its Lua wrapper under their exact mangled names (lua_host_stand_in.def), each counting its calls.
// It is not the pinned file, so the module must refuse to bind it and call none of them.
#include <cstdint>

namespace {

long g_calls = 0;

}  // namespace

extern "C" {

std::uint8_t lua_host_is_integer(const void*, std::int32_t) { return static_cast<std::uint8_t>(++g_calls > 0); }
std::int64_t lua_host_get_integer(const void*, std::int32_t) { return ++g_calls; }
void lua_host_set_integer(const void*, std::int64_t) { ++g_calls; }
void lua_host_set_string(const void*, const void*) { ++g_calls; }

// How often any of the four was called.
long lua_host_method_calls() { return g_calls; }

}  // extern "C"
