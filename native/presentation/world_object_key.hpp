#pragma once
// World object keys: the text by which every peer names the same world object.
//   "p<hash>"                 an object placed in the level (hash of its path name)
//   "n<member>-<us>-<hash>"   an object the local game spawned into the persistent level after the
//                             adapter began ticking this world; only the cache identifies it later
//   "d<id0><id1><id2><id3>-<index>"  an object held in a container of the game's item registry
// The hash is the 64-bit FNV-1a of the path name's ASCII bytes; hexadecimal is lowercase.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tirramund::native {

// Paths up to this length are always placed objects.
inline constexpr std::size_t kShortPathMaxCharacters = 16;
// A spawned object was created this long after the world start.
inline constexpr float kSpawnedAfterStartSeconds = 0.01f;
inline constexpr std::string_view kPersistentLevelMarker = ":PersistentLevel.";
// Objects remembered by the key cache; past this it starts afresh.
inline constexpr std::size_t kObjectKeyCacheLimit = 16384;

std::string lowercase_hex(std::uint64_t value);
std::uint64_t path_hash(std::string_view path);

std::string placed_key(std::string_view path);
std::string spawned_key(std::uint32_t member, std::uint64_t now_us, std::string_view path);
std::string registry_key(const std::array<std::uint32_t, 4>& container_id, std::size_t entry_index);

// The key of an object outside the registry from its path name and creation time; empty for an
// empty path.
std::string path_key(std::string_view path, float creation_time, float world_start_time, std::uint32_t member,
                     std::uint64_t now_us);

// Object address to key and key to object: each binds to at most one of the other.
struct ObjectKeyCache {
    std::map<std::uintptr_t, std::string> key_of_object;
    std::map<std::string, std::uintptr_t, std::less<>> object_of_key;
};

// Binds the key to the object, replacing the key's and the object's earlier bindings.
void bind_object_key(ObjectKeyCache& cache, std::uintptr_t object, const std::string& key);
// The object bound to the key, 0 when the key is unknown (the caller checks the object still lives).
std::uintptr_t bound_object(const ObjectKeyCache& cache, std::string_view key);

}  // namespace tirramund::native
