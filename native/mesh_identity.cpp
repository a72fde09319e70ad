/*
 * Turns the skeletal mesh asset of a body into a 64-bit number by hashing the asset's path name as
 * the game reports it. The lookup goes from body to mesh to asset, then to the cache, and only a
 * miss calls into the game for the text. The value 0 stands for no identity, whether a pointer,
 * the call or the text failed.
 */
#include "native/mesh_identity.hpp"

#include <vector>

#include "native/game_layout.hpp"
#include "native/game_layout_clan.hpp"
#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
namespace sig = layout::signatures;
using F = layout::GameFunctionId;

std::uint64_t compute(const GameCalls& game, std::uintptr_t asset) {
    const auto path_name = reinterpret_cast<sig::PathName>(
        game.image().address(layout::game_function(F::path_name).rva));
    const auto free_memory = reinterpret_cast<sig::FreeMemory>(
        game.image().address(layout::game_function(F::free_memory).rva));
    layout::EngineString text{nullptr, 0, 0};
    layout::EngineString* result = nullptr;
    if (!platform::guarded_call(path_name, result, asset, &text, std::uintptr_t{0})) return 0;
    std::uint64_t identity = 0;
    const std::int64_t length = text.length;  // units, terminator included
    // The limits count characters while length includes the terminator, hence the + 1 on both
    // sides.
    if (text.data != nullptr && length >= static_cast<std::int64_t>(kMeshPathMinCharacters) + 1 &&
        length <= static_cast<std::int64_t>(kMeshPathMaxCharacters) + 1) {
        std::vector<char16_t> units(static_cast<std::size_t>(length));
        if (platform::guarded_read(reinterpret_cast<std::uintptr_t>(text.data), units.data(),
                                   units.size() * sizeof(char16_t))) {
            // The terminator is hashed too: a path of 30 characters gives 31 units, so 62 bytes.
            identity = fnv1a64(units.data(), units.size() * sizeof(char16_t));
        }
    }
    // Runs for refused lengths and failed reads as well, since the game allocated the buffer.
    if (text.data != nullptr) platform::guarded_call(free_memory, static_cast<void*>(text.data));
    return identity;
}

}  // namespace

std::uint64_t fnv1a64(const void* bytes, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        // Relies on unsigned wraparound modulo 2^64.
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t mesh_identity(const GameCalls& game, MeshIdentityCache& cache, std::uintptr_t body) {
    std::uintptr_t mesh = 0;
    std::uintptr_t asset = 0;
    if (!read_field(body, offsets::kCharacterMesh, mesh) || !read_field(mesh, offsets::kMeshAsset, asset) ||
        asset == 0) {
        return 0;
    }
    if (const auto found = cache.find(asset); found != cache.end()) return found->second;
    const std::uint64_t identity = compute(game, asset);
    if (cache.size() >= kMeshIdentityCacheLimit) cache.clear();
    // A 0 is stored too, so a failed asset is not asked again until the cache is cleared.
    cache.emplace(asset, identity);
    return identity;
}

}  // namespace tirramund::native
