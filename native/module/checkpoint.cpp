/*
 * Passes a save request for one clan to the game, once the thread, the object, the managing save
 * manager and the function's code have been checked in that order. Each refusal found here is
 * returned as text, and the game function is called last.
 */
#include "native/module/checkpoint.hpp"

#include "native/identity/code_identity.hpp"
#include "native/frame/export_frame.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout.hpp"
#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

using SaveRequest = platform::GameFunction<void, std::uintptr_t /*clan*/, std::uint8_t /*save kind*/>;

// The save manager of the current world, when it manages the given clan.
bool save_manager_manages(const GameImage& image, std::uintptr_t clan) {
    std::uintptr_t world = 0;
    std::uintptr_t save_manager = 0;
    std::uintptr_t managed_clan = 0;
    // Each read supplies the address for the next, so the && order matters: a failed read ends the
    // chain before its 0 is used.
    return platform::guarded_read_value(image.address(layout::kCurrentWorldRva), world) &&
           platform::guarded_read_value(world + layout::offsets::kWorldSaveManager, save_manager) &&
           platform::guarded_read_value(save_manager + layout::offsets::kSaveManagerClan, managed_clan) &&
           managed_clan == clan;
}

}  // namespace

std::string checkpoint_body(LuaArguments& args) {
    const std::uintptr_t clan = args.object_address();
    const GameImage image = image_identity();
    require_game_thread(image);
    require_live_uobject(image, clan);
    if (!save_manager_manages(image, clan)) return std::string(kActiveSaveManagerRequired);
    // The address comes from a fixed offset, so the code there is compared before it is called.
    if (!code_identity_matches(image, layout::GameFunctionId::save_request)) {
        return std::string(kSaveRequestRequiresInspection);
    }
    const auto save_request =
        reinterpret_cast<SaveRequest>(image.address(layout::game_function(layout::GameFunctionId::save_request).rva));
    if (!platform::guarded_call(save_request, clan, kCheckpointSaveKind)) {
        return std::string(kSaveRequestRequiresInspection);
    }
    // The request returns nothing, so OK means that the call completed, not that a save was
    // written.
    return "OK";
}

}  // namespace tirramund::native

TIRRAMUND_LUA_EXPORT(tirramund_checkpoint, tirramund::native::checkpoint_body)
