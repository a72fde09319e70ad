// tirramund_presentation_catalog: the items within 5000 units of the local character, nearest first,
// with the world object keys the presentation events name them by.

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "native/game/actor_pose.hpp"
#include "native/frame/export_frame.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout_world.hpp"
#include "native/session/native_state.hpp"
#include "native/presentation/presentation_catalog.hpp"
#include "native/session/presentation_objects.hpp"
#include "native/game/world_actors.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// The world's level list must be readable and within its bound (the levels themselves are read by
// world_actors, which skips what it cannot read).
bool level_list_readable(std::uintptr_t world) {
    std::uintptr_t data = 0;
    std::int32_t count = 0;
    return read_field(world, offsets::kWorldLevels + offsets::kArrayData, data) &&
           read_field(world, offsets::kWorldLevels + offsets::kArrayCount, count) && count >= 0 &&
           count <= kMaxWorldLevels;
}

std::string catalog_body(LuaArguments&) {
    const GameImage image = image_identity();
    require_game_thread(image);
    AdapterSession* session = running_session();
    if (session == nullptr || session->presentation.local_character == 0) {
        return std::string(kActiveTestWorldRequired);
    }
    Vec3f here{};
    if (!level_list_readable(session->tick.world) ||
        !read_actor_location(session->presentation.local_character, here)) {
        return std::string(kLoadedWorldRequired);
    }
    std::vector<CatalogItem> items;
    for (const std::uintptr_t actor : world_actors(session->tick.world)) {
        Vec3f there{};
        if (!read_actor_location(actor, there)) continue;
        const float distance = std::hypot(there[0] - here[0], there[1] - here[1], there[2] - here[2]);
        if (!(distance <= kCatalogMaxDistance)) continue;
        std::string definition = item_definition_name(session->game, actor);
        if (definition.empty()) continue;
        items.push_back({distance, std::move(definition), world_object_key(*session, actor), actor, there,
                         ascii_path_name(session->game, actor)});
    }
    return catalog_text(items);
}

}  // namespace
}  // namespace tirramund::native

TIRRAMUND_LUA_EXPORT(tirramund_presentation_catalog, tirramund::native::catalog_body)
