// tirramund_presentation_catalog: the items within 5000 units of the local character, nearest first,
// with the world object keys the presentation events name them by.

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "native/actor_pose.hpp"
#include "native/export_frame.hpp"
#include "native/game_checks.hpp"
#include "native/game_layout_presentation.hpp"
#include "native/native_state.hpp"
#include "native/presentation_catalog.hpp"
#include "native/presentation_objects.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// Local copy of an engine array's header; data still points into engine memory and is followed
// only through guarded reads.
struct ObjectList {
    std::uintptr_t data = 0;
    std::int32_t count = 0;
};

// The count is read from directly behind the pointer, one pointer size further on.
bool read_list(std::uintptr_t object, std::size_t offset, ObjectList& list) {
    return read_field(object, offset, list.data) && read_field(object, offset + sizeof(std::uintptr_t), list.count);
}

// Callers bound the count first: a negative one would become a huge size in the resize. A null
// data pointer fails even with a count of 0, and after a failure the contents of out must not be
// used.
bool read_pointers(const ObjectList& list, std::vector<std::uintptr_t>& out) {
    out.resize(static_cast<std::size_t>(list.count));
    return list.data != 0 && platform::guarded_read(list.data, out.data(), out.size() * sizeof(std::uintptr_t));
}

std::string catalog_body(LuaArguments&) {
    const GameImage image = image_identity();
    require_game_thread(image);
    AdapterSession* session = running_session();
    if (session == nullptr || session->presentation.local_character == 0) {
        return std::string(kActiveTestWorldRequired);
    }
    ObjectList levels;
    std::vector<std::uintptr_t> level_objects;
    Vec3f here{};
    // The order matters: the count is bounded before read_pointers allocates for it. Any failure
    // here ends the call, because distances need both the level list and the character's position.
    if (!read_list(session->tick.world, offsets::kWorldLevels, levels) || levels.count < 0 ||
        static_cast<std::size_t>(levels.count) > kCatalogMaxLevels || !read_pointers(levels, level_objects) ||
        !read_actor_location(session->presentation.local_character, here)) {
        return std::string(kLoadedWorldRequired);
    }
    std::vector<CatalogItem> items;
    std::vector<std::uintptr_t> actors;
    for (const std::uintptr_t level : level_objects) {
        ObjectList list;
        // A level that is unreadable, empty or over the limit is passed over, and the other levels
        // are still listed.
        if (!read_list(level, offsets::kLevelActors, list) || list.count < 1 ||
            static_cast<std::uint32_t>(list.count) > kCatalogMaxLevelActors || !read_pointers(list, actors)) {
            continue;
        }
        for (const std::uintptr_t actor : actors) {
            Vec3f there{};
            if (actor == 0 || !read_actor_location(actor, there)) continue;
            const float distance = std::hypot(there[0] - here[0], there[1] - here[1], there[2] - here[2]);
            // The negated comparison also rejects a NaN distance. Offsets of 3000, 4000 and 0 give
            // 5000, which is kept.
            if (!(distance <= kCatalogMaxDistance)) continue;
            // The definition name decides whether an actor is listed at all. It is looked up after
            // the distance test, so distant actors cost only a location read.
            std::string definition = item_definition_name(session->game, actor);
            if (definition.empty()) continue;
            items.push_back({distance, std::move(definition), world_object_key(*session, actor), actor, there,
                             ascii_path_name(session->game, actor)});
        }
    }
    return catalog_text(items);
}

}  // namespace
}  // namespace tirramund::native

TIRRAMUND_LUA_EXPORT(tirramund_presentation_catalog, tirramund::native::catalog_body)
