// tirramund_bridge_probe(a, b): lets the scripts check the module and its binding; touches no game state.

#include <string>

#include "native/frame/export_frame.hpp"

namespace tirramund::native {
namespace {

std::string bridge_probe(LuaArguments& arguments) {
    const std::int64_t first = arguments.integer();
    const std::int64_t second = arguments.integer();
    return "OK\t" + std::to_string(first) + "\t" + std::to_string(second);
}

}  // namespace
}  // namespace tirramund::native

TIRRAMUND_LUA_EXPORT(tirramund_bridge_probe, &tirramund::native::bridge_probe)
