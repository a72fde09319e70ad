/*
 * Builds object keys from path names or registry positions and keeps a two-way table between keys
 * and object addresses. path_key picks the placed or the spawned form. A placed key comes out the
 * same each time for one path, while a spawned key also holds the member and the time, so it must
 * be bound in the table to be found again.
 */
#include "native/presentation/world_object_key.hpp"

#include <charconv>

#include "exchange/text_fields.hpp"
#include "native/game/mesh_identity.hpp"

namespace tirramund::native {

std::string lowercase_hex(std::uint64_t value) {
    char buffer[16];
    // Sixteen digits hold any 64-bit value. No leading zeros are written, and 0 gives "0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return std::string(buffer, result.ptr);
}

std::uint64_t path_hash(std::string_view path) { return fnv1a64(path.data(), path.size()); }

std::string placed_key(std::string_view path) { return "p" + lowercase_hex(path_hash(path)); }

std::string spawned_key(std::uint32_t member, std::uint64_t now_us, std::string_view path) {
    return "n" + exchange::format_u64(member) + "-" + exchange::format_u64(now_us) + "-" +
           lowercase_hex(path_hash(path));
}

std::string registry_key(const std::array<std::uint32_t, 4>& container_id, std::size_t entry_index) {
    std::string key = "d";
    for (const std::uint32_t part : container_id) {
        const std::string digits = lowercase_hex(part);
        // Padding to 8 digits keeps the four parts apart: id {1, 171, 0, 16} with index 10 gives
        // d00000001000000ab0000000000000010-a.
        key.append(8 - digits.size(), '0');
        key += digits;
    }
    return key + "-" + lowercase_hex(entry_index);
}

std::string path_key(std::string_view path, float creation_time, float world_start_time, std::uint32_t member,
                     std::uint64_t now_us) {
    if (path.empty()) return {};
    if (path.size() <= kShortPathMaxCharacters) return placed_key(path);
    const std::size_t colon = path.find(':');
    const bool in_persistent_level =
        colon != std::string_view::npos && path.find(kPersistentLevelMarker, colon) != std::string_view::npos;
    // With a world start of 12.0, an object created at 12.5 gets a spawned key and one created at
    // 12.005 a placed key.
    if (in_persistent_level && creation_time > world_start_time + kSpawnedAfterStartSeconds) {
        return spawned_key(member, now_us, path);
    }
    return placed_key(path);
}

void bind_object_key(ObjectKeyCache& cache, std::uintptr_t object, const std::string& key) {
    if (cache.key_of_object.size() >= kObjectKeyCacheLimit && !cache.key_of_object.contains(object)) {
        cache = ObjectKeyCache{};
    }
    // Both old partners go before the new pair is stored. With A bound to k1 and B to k2, binding
    // A to k2 forgets B and k1; leaving either behind would make the two maps disagree.
    if (const auto earlier = cache.object_of_key.find(key); earlier != cache.object_of_key.end()) {
        cache.key_of_object.erase(earlier->second);
    }
    if (const auto earlier = cache.key_of_object.find(object); earlier != cache.key_of_object.end()) {
        cache.object_of_key.erase(earlier->second);
    }
    cache.key_of_object[object] = key;
    cache.object_of_key[key] = object;
}

std::uintptr_t bound_object(const ObjectKeyCache& cache, std::string_view key) {
    const auto found = cache.object_of_key.find(key);
    return found == cache.object_of_key.end() ? 0 : found->second;
}

}  // namespace tirramund::native
