// tirramund_game_identity(): the build the module recognised, answered on the game thread only.

#include <string>

#include "native/frame/export_frame.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout.hpp"
#include "native/identity/image_identity.hpp"

namespace tirramund::native {
namespace {

std::string game_identity(LuaArguments&) {
    const GameImage image = image_identity();
    if (!on_game_thread(image)) return std::string(kGameThreadRequired);
    return "OK\t" + std::string(layout::kBuildNumber) + "\t" + std::string(layout::kBuildGuidText) + "\t" +
           std::to_string(layout::kBuildAge);
}

}  // namespace
}  // namespace tirramund::native

TIRRAMUND_LUA_EXPORT(tirramund_game_identity, &tirramund::native::game_identity)
