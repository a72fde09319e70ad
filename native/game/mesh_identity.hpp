#pragma once
// Mesh identity of a body: the 64-bit FNV-1a hash over the UTF-16 bytes (terminator included) of the
// path name of the asset its mesh component shows. Two bodies of one member share it, so it tells
// that the game really handed the player that member's body. Cached per asset for the run.

#include <cstddef>
#include <cstdint>
#include <map>

#include "native/game/game_calls.hpp"

namespace tirramund::native {

// Path names the identity accepts, in characters without the terminator.
inline constexpr std::size_t kMeshPathMinCharacters = 2;
inline constexpr std::size_t kMeshPathMaxCharacters = 2047;
// Assets remembered per run; past this the cache starts afresh.
inline constexpr std::size_t kMeshIdentityCacheLimit = 1024;

// Identities by asset, for one run.
using MeshIdentityCache = std::map<std::uintptr_t, std::uint64_t>;

// 0 when the body, its mesh, the asset or an acceptable path name cannot be had.
std::uint64_t mesh_identity(const GameCalls& game, MeshIdentityCache& cache, std::uintptr_t body);

// The same identity of a skeletal mesh component (its skeleton identity): 0 when the component, its
// asset or an acceptable path name cannot be had.
std::uint64_t skeleton_identity(const GameCalls& game, MeshIdentityCache& cache, std::uintptr_t mesh);

// FNV-1a over bytes.
std::uint64_t fnv1a64(const void* bytes, std::size_t size);

}  // namespace tirramund::native
