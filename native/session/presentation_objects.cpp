/*
 * Turns object addresses into names that can be sent, and keys back into live objects. A key comes
 * from the session's cache, else from the object's place in a registry container, else from its
 * path name, and a newly made key is bound in the cache so that it can be resolved later. Game
 * memory is read through checked reads, and a failed lookup ends in an empty string or 0.
 */
#include "native/session/presentation_objects.hpp"

#include <array>
#include <vector>

#include "native/game/game_checks.hpp"
#include "native/layout/game_layout_presentation.hpp"
#include "native/game/object_path_name.hpp"
#include "native/presentation/presentation_calls.hpp"
#include "platform/clock.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// Printable ASCII of at most max characters, else empty.
std::string printable_ascii(std::u16string_view units, std::size_t max) {
    if (units.size() > max) return {};
    std::string text;
    text.reserve(units.size());
    for (const char16_t unit : units) {
        // One character out of range refuses the whole text instead of being dropped, so two
        // different names cannot shrink to the same one. It also makes the cast to char lossless.
        if (unit < 32 || unit > 126) return {};
        text.push_back(static_cast<char>(unit));
    }
    return text;
}

// The "d" key of an object held in a registry container, empty when it is not.
std::string registry_object_key(const GameCalls& game, std::uintptr_t object) {
    std::uintptr_t entry = 0;
    if (!item_registry_entry(game, object, entry) || entry == 0) return {};
    std::uintptr_t container = 0;
    std::uint64_t handle = 0;
    if (!game.resolve_weak_reference(entry + offsets::kRegistryEntryContainer, container) || container == 0 ||
        !read_field(entry, offsets::kRegistryEntryInstance, handle) || handle == 0) {
        return {};
    }
    std::array<std::uint32_t, 4> identifier{};
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    // The entry range comes from game memory, so its order and size are checked before it decides
    // how much is allocated and read.
    if (!read_field(container, offsets::kContainerIdentifier, identifier) ||
        !read_field(container, offsets::kContainerEntries, begin) ||
        !read_field(container, offsets::kContainerEntries + sizeof(std::uintptr_t), end) || end < begin ||
        end - begin > offsets::kContainerEntriesMaxBytes) {
        return {};
    }
    if (identifier == std::array<std::uint32_t, 4>{}) return {};
    const std::size_t count = (end - begin) / offsets::kContainerEntrySize;
    std::vector<std::array<std::uint64_t, 2>> entries(count);
    // The byte count uses kContainerEntrySize while the buffer holds pairs of 64-bit values, so
    // that constant has to stay at 16.
    if (count == 0 || !platform::guarded_read(begin, entries.data(), count * offsets::kContainerEntrySize)) return {};
    for (std::size_t i = 0; i < count; ++i) {
        // The key is built from the entry's position: a handle found in the third entry gives
        // index 2.
        if (entries[i][0] == handle) return registry_key(identifier, i);
    }
    return {};
}

}  // namespace

std::string world_object_key(AdapterSession& session, std::uintptr_t object) {
    ObjectKeyCache& cache = session.presentation.object_keys;
    if (const auto cached = cache.key_of_object.find(object); cached != cache.key_of_object.end()) {
        // A cached key counts only if it still resolves to this same live object; otherwise a key
        // is derived again below.
        if (resolve_object_key(session, cached->second) == object) return cached->second;
    }
    std::string key = registry_object_key(session.game, object);
    if (key.empty()) {
        const std::string path = ascii_path_name(session.game, object);
        // Stays 0 for paths up to kShortPathMaxCharacters; the creation time is read only for
        // longer ones.
        float created = 0;
        if (!path.empty() && path.size() > kShortPathMaxCharacters) {
            read_field(object, offsets::kActorCreationTime, created);
        }
        key = path_key(path, created, session.tick.world_time_at_attachment, session.local.member,
                       static_cast<std::uint64_t>(platform::unix_microseconds()));
        if (key.empty()) return {};
    }
    bind_object_key(cache, object, key);
    return key;
}

std::uintptr_t resolve_object_key(const AdapterSession& session, std::string_view key) {
    const std::uintptr_t object = bound_object(session.presentation.object_keys, key);
    // An object may be gone while its binding remains, so liveness is tested at each lookup.
    return object != 0 && is_live_uobject(session.start.image, object) ? object : 0;
}

std::string item_definition_name(const GameCalls& game, std::uintptr_t actor) {
    std::uintptr_t entry = 0;
    layout::EngineString name{};
    // The length includes the terminator: 2 is the shortest real name, one character, and 256 the
    // longest accepted, 255 characters.
    if (!item_registry_entry(game, actor, entry) || entry == 0 ||
        !read_field(entry, offsets::kRegistryEntryDefinition, name) || name.data == nullptr || name.length < 2 ||
        static_cast<std::size_t>(name.length - 1) > kItemDefinitionNameMaxCharacters) {
        return {};
    }
    std::u16string units(static_cast<std::size_t>(name.length - 1), u'\0');
    if (!platform::guarded_read(reinterpret_cast<std::uintptr_t>(name.data), units.data(),
                                units.size() * sizeof(char16_t)) ||
        units == kNoneName) {
        return {};
    }
    return printable_ascii(units, kItemDefinitionNameMaxCharacters);
}

std::string ascii_path_name(const GameCalls& game, std::uintptr_t object) {
    // The limit is checked again on the result, so a path that is too long gives an empty string
    // and never a cut one.
    return printable_ascii(object_path_name(game, object, kAsciiPathMaxCharacters), kAsciiPathMaxCharacters);
}

}  // namespace tirramund::native
