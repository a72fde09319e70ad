/*
 * Spawns item actors into a level and answers the game's item registry lookup for them. spawn_item
 * builds the actor and its root component, adds the actor to its level and, when it has a
 * definition, hands it to register_item, which builds the registry entry and links it to a
 * container if one is given. The lookup reads those entries from one process-wide table under its
 * mutex. install_item_functions puts the lookup behind the game's function, and a container has to
 * be created before an item can name it.
 */
#include "sim/equipment/items.hpp"

#include <map>
#include <mutex>
#include <stdexcept>

#include "sim/characters/character.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/engine_string.hpp"
#include "sim/engine/item_registry.hpp"
#include "sim/engine/signatures.hpp"
#include "sim/image/object_names.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {

namespace entry_fields = engine::item_registry_entry;
namespace container_fields = engine::item_container;

constexpr std::size_t kRegistrySize = 64;
constexpr std::size_t kContainerSize = 512;
constexpr std::size_t kItemSize = 512;

// Registered objects per registry object (a registry made again at the same address starts empty).
struct Registries {
    std::mutex mutex;
    // Outer key: registry address. Inner key: item actor. Value: address of its registry entry.
    std::map<std::uintptr_t, std::map<std::uintptr_t, std::uintptr_t>> entries;
    // Shared by all registries and raised before use, so the first item gets 1.
    std::uint64_t last_handle = 0;
};

// Allocated once and not deleted, so a lookup during program exit still finds a live mutex and
// map.
Registries& registries() {
    static Registries* const table = new Registries;
    return *table;
}

// An unknown registry and an unregistered object both give 0, the same answer an item spawned
// without a definition gets.
std::uintptr_t TIRRAMUND_GAME_ABI item_registry_lookup(std::uintptr_t registry, std::uintptr_t object) {
    Registries& table = registries();
    std::lock_guard lock(table.mutex);
    const auto found = table.entries.find(registry);
    if (found == table.entries.end()) return 0;
    const auto entry = found->second.find(object);
    return entry == found->second.end() ? 0 : entry->second;
}

// The image's global holds the registry's address; 0 there means this is the first use, and the
// new address is stored for later calls.
std::uintptr_t registry_of(ObjectArena& objects) {
    const std::uintptr_t global = objects.image().address(engine::globals::kItemRegistry);
    std::uintptr_t registry = get<std::uintptr_t>(global);
    if (registry == 0) {
        registry = objects.create("ItemRegistry", kRegistrySize);
        put(global, registry);
        Registries& table = registries();
        std::lock_guard lock(table.mutex);
        table.entries[registry].clear();
    }
    return registry;
}

std::uintptr_t engine_text(ObjectArena& objects, const std::u16string& text) {
    const std::uintptr_t units = objects.allocate((text.size() + 1) * sizeof(char16_t));
    for (std::size_t i = 0; i < text.size(); ++i) put(units + 2 * i, text[i]);
    return units;
}

void register_item(ObjectArena& objects, std::uintptr_t actor, const ItemSetup& setup) {
    const std::uintptr_t entry = objects.create("ItemRegistryEntry", entry_fields::kSize);
    Registries& table = registries();
    std::uint64_t handle = 0;
    {
        // The inner scope drops the lock early, since registry_of below may take the same
        // non-recursive mutex.
        std::lock_guard lock(table.mutex);
        handle = ++table.last_handle;
    }
    // Counts the terminator as well: a three-letter name gives 4.
    const auto length = static_cast<std::int32_t>(setup.definition.size() + 1);
    put(entry + entry_fields::kDefinitionName,
        engine::EngineString{reinterpret_cast<char16_t*>(engine_text(objects, setup.definition)), length, length});
    put(entry + entry_fields::kInstanceHandle, handle);
    if (setup.container != 0) {
        const auto begin = get<std::uintptr_t>(setup.container + container_fields::kEntries);
        const auto end = get<std::uintptr_t>(setup.container + container_fields::kEntriesEnd);
        // The entry count follows from the byte distance between the two pointers. With 255
        // entries one more fits; with 256 this throws before anything is written to the container.
        if ((end - begin) / engine::item_container_entry::kSize >= kMaxContainerItems) {
            throw std::length_error("the item container is full");
        }
        put(end + engine::item_container_entry::kInstanceHandle, handle);
        put(setup.container + container_fields::kEntriesEnd, end + engine::item_container_entry::kSize);
        put_weak_reference(entry + entry_fields::kContainer, setup.container);
    }
    // Has to come before the lock on the next line: on first use registry_of locks the mutex
    // itself and would deadlock.
    const std::uintptr_t registry = registry_of(objects);
    std::lock_guard lock(table.mutex);
    table.entries[registry][actor] = entry;
}

}  // namespace

std::uintptr_t spawn_item(ObjectArena& objects, WorldLevels& levels, float now_seconds, const ItemSetup& setup) {
    const std::uintptr_t actor = objects.create("BP_Item_C", kItemSize);
    const std::uintptr_t root = objects.create("StaticMeshComponent", kItemSize);
    put(actor + engine::actor::kRootComponent, root);
    put(actor + engine::actor::kCreationTime, now_seconds);
    put(root + engine::scene_component::kWorldLocation, setup.location.x);
    put(root + engine::scene_component::kWorldLocation + 4, setup.location.y);
    put(root + engine::scene_component::kWorldLocation + 8, setup.location.z);
    // The fourth rotation float, at byte 12, is the quaternion's w; 1 with x, y and z at zero
    // means no turn.
    put(root + engine::scene_component::kWorldRotation + 12, 1.0f);
    set_path_name(actor, setup.path);
    levels.add_actor(setup.level, actor);
    if (!setup.definition.empty()) register_item(objects, actor, setup);
    return actor;
}

std::uintptr_t create_item_container(ObjectArena& objects, const std::array<std::uint32_t, 4>& identifier) {
    const std::uintptr_t container = objects.create("ItemContainer", kContainerSize);
    for (std::size_t i = 0; i < 4; ++i) put(container + container_fields::kIdentifier + 4 * i, identifier[i]);
    // Room for the full capacity is taken up front, so register_item can append by moving the end
    // pointer without moving entries. Begin equal to end means empty.
    const std::uintptr_t entries = objects.allocate(kMaxContainerItems * engine::item_container_entry::kSize);
    put(container + container_fields::kEntries, entries);
    put(container + container_fields::kEntriesEnd, entries);
    return container;
}

void install_item_functions(GameImage& image) {
    image.set_body<GameFunctionId::item_registry_lookup>(&item_registry_lookup);
}

}  // namespace tirramund::sim
