/*
 * Reads and writes a skeletal mesh's bones and relative transform directly in game memory, through
 * guarded access. read_bone_array comes first: it finds and checks the array's header, and
 * read_bones and write_bones then rely on the BoneArray it filled. That header is a copy, so it
 * describes the array only as it was when read.
 */
#include "native/presentation/mesh_bones.hpp"

#include <array>
#include <cstddef>
#include <cstring>

#include "native/game/game_calls.hpp"
#include "native/layout/game_layout_presentation.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

}  // namespace

bool read_bone_array(std::uintptr_t mesh, BoneArrayRole role, BoneArray& array) {
    std::int32_t index = -1;
    const std::size_t index_offset =
        role == BoneArrayRole::editable ? offsets::kMeshEditableBoneArray : offsets::kMeshReadBoneArray;
    // The mesh holds two arrays side by side and an index for each role; any index but 0 or 1
    // would point outside the pair.
    if (!read_field(mesh, index_offset, index) || (index != 0 && index != 1)) return false;
    const std::uintptr_t base = mesh + offsets::kMeshBoneArrays + static_cast<std::size_t>(index) * offsets::kBoneArrayStride;
    // The array's data pointer, count and capacity lie together: one read.
    std::array<std::byte, offsets::kBoneArrayStride> header{};
    if (!platform::guarded_read(base, header.data(), header.size())) return false;
    BoneArray found;
    // memcpy takes the fields out of the byte buffer without alignment or aliasing trouble.
    std::memcpy(&found.data, header.data() + offsets::kBoneArrayData, sizeof found.data);
    std::memcpy(&found.count, header.data() + offsets::kBoneArrayCount, sizeof found.count);
    std::memcpy(&found.capacity, header.data() + offsets::kBoneArrayCapacity, sizeof found.capacity);
    // The lower bound also refuses negative counts, which would turn into huge sizes in
    // read_bones.
    if (found.data == 0 || found.count < 1 || found.count > static_cast<std::int32_t>(exchange::kBoneSnapshotMaxBones) ||
        found.capacity < found.count) {
        return false;
    }
    // Assigned only after the checks, so a refusal leaves the caller's array unchanged.
    array = found;
    return true;
}

bool read_bones(const BoneArray& array, std::vector<exchange::Bone>& bones) {
    // The vector is resized before the read, so after a failure it has the new size but no usable
    // bones.
    bones.resize(static_cast<std::size_t>(array.count));
    return platform::guarded_read(array.data, bones.data(), bones.size() * sizeof(exchange::Bone));
}

bool write_bones(const BoneArray& array, std::span<const exchange::Bone> bones) {
    return platform::guarded_write(array.data, bones.data(), bones.size() * sizeof(exchange::Bone));
}

bool read_component_transform(std::uintptr_t mesh, exchange::ComponentTransform& component) {
    // Nine floats in a row: location at 0 to 2, rotation at 3 to 5, scale at 6 to 8.
    std::array<float, 9> values{};
    if (!read_field(mesh, offsets::kMeshRelativeTransform, values)) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        component.location[i] = values[i];
        component.rotation[i] = values[3 + i];
        component.scale[i] = values[6 + i];
    }
    return true;
}

}  // namespace tirramund::native
