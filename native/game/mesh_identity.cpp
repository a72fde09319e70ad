/*
 * Gives a body's mesh a number that depends on its asset's path name. The path runs from body to
 * mesh to asset, then through the cache, and the name is hashed when the asset is not found there.
 */
#include "native/game/mesh_identity.hpp"

#include <string>

#include "native/layout/game_layout_clan.hpp"
#include "native/game/object_path_name.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

std::uint64_t compute(const GameCalls& game, std::uintptr_t asset) {
    std::u16string units = object_path_name(game, asset, kMeshPathMaxCharacters);
    if (units.size() < kMeshPathMinCharacters) return 0;
    // A two-character path is thus hashed as three units, or 6 bytes.
    units.push_back(u'\0');  // the identity covers the engine string's terminator too
    return fnv1a64(units.data(), units.size() * sizeof(char16_t));
}

}  // namespace

std::uint64_t fnv1a64(const void* bytes, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        // FNV-1a mixes the byte in before multiplying; swapping the two steps would change the
        // identities.
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t mesh_identity(const GameCalls& game, MeshIdentityCache& cache, std::uintptr_t body) {
    std::uintptr_t mesh = 0;
    if (!read_field(body, offsets::kCharacterMesh, mesh)) return 0;
    return skeleton_identity(game, cache, mesh);
}

std::uint64_t skeleton_identity(const GameCalls& game, MeshIdentityCache& cache, std::uintptr_t mesh) {
    std::uintptr_t asset = 0;
    if (!read_field(mesh, offsets::kMeshAsset, asset) || asset == 0) return 0;
    if (const auto found = cache.find(asset); found != cache.end()) return found->second;
    const std::uint64_t identity = compute(game, asset);
    if (cache.size() >= kMeshIdentityCacheLimit) cache.clear();
    // A 0 is stored as well, so an asset without an acceptable name is not looked up again until
    // the cache is cleared.
    cache.emplace(asset, identity);
    return identity;
}

}  // namespace tirramund::native
