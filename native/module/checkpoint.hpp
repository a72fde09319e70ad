#pragma once
// tirramund_checkpoint: asks the game's active save manager to save the local clan.

#include <string>
#include <string_view>

#include "native/frame/lua_arguments.hpp"

namespace tirramund::native {

inline constexpr std::string_view kActiveSaveManagerRequired = "ERROR: active save manager required";
inline constexpr std::string_view kSaveRequestRequiresInspection = "ERROR: save request requires inspection";
// The save kind the module asks for.
inline constexpr std::uint8_t kCheckpointSaveKind = 7;

std::string checkpoint_body(LuaArguments& args);

}  // namespace tirramund::native
