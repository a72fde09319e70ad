#include "sim/world/world.hpp"

#include <algorithm>

#include "sim/engine/animation.hpp"
#include "sim/engine/build.hpp"
#include "sim/engine/world.hpp"

namespace tirramund::sim {
namespace {


// UWorld::Tick(world, tick type, delta seconds): the frame of that world.
// Any UWorld object advances its clock and frame count; a world of a World animates its meshes.
void TIRRAMUND_GAME_ABI world_tick(std::uintptr_t world, std::int32_t, float delta_seconds) {
    put(world + kWorldFrameCounterOffset, get<std::uint64_t>(world + kWorldFrameCounterOffset) + 1);
    put(world + engine::world::kTimeSeconds, get<float>(world + engine::world::kTimeSeconds) + delta_seconds);
    if (auto* owner = reinterpret_cast<World*>(get<std::uintptr_t>(world + kWorldOwnerOffset))) {
        owner->animate(delta_seconds);
    }
}

}  // namespace

World::World(GameImage& image, ObjectArena& objects)
    : image_(image), address_(objects.create("UWorld", kWorldObjectSize)) {
    put(address_ + kWorldOwnerOffset, reinterpret_cast<std::uintptr_t>(this));
    // Only the first world gives UWorld::Tick its body: a later one must not drop a detour or a
    // body chained onto it.
    if (image_.has_zero_body(GameFunctionId::world_tick)) {
        image_.set_body<GameFunctionId::world_tick>(&world_tick);
    }
}

World::~World() { put<std::uintptr_t>(address_ + kWorldOwnerOffset, 0); }

void World::add_skeletal_mesh(std::uintptr_t mesh) {
    std::lock_guard lock(meshes_mutex_);
    if (std::find(meshes_.begin(), meshes_.end(), mesh) == meshes_.end()) meshes_.push_back(mesh);
}

void World::remove_skeletal_mesh(std::uintptr_t mesh) {
    std::lock_guard lock(meshes_mutex_);
    std::erase(meshes_, mesh);
}

void World::animate(float delta_seconds) {
    std::vector<std::uintptr_t> meshes;
    {
        std::lock_guard lock(meshes_mutex_);
        meshes = meshes_;
    }
    // The game's component ticks: the animation update of each mesh, then its bone finalisation.
    for (const std::uintptr_t mesh : meshes) {
        const auto instance = get<std::uintptr_t>(mesh + engine::skeletal_mesh::kAnimationInstance);
        if (instance != 0) image_.call<GameFunctionId::pre_update_animation>(instance, delta_seconds, 0, 0);
        image_.call<GameFunctionId::finalize_bone_transform>(mesh);
    }
}

void World::make_current() { put(image_.address(engine::globals::kCurrentWorld), address_); }

std::uint64_t World::frames_ticked() const { return get<std::uint64_t>(address_ + kWorldFrameCounterOffset); }

float World::time_seconds() const { return get<float>(address_ + engine::world::kTimeSeconds); }

void record_game_thread(GameImage& image, std::uint32_t thread_id) {
    put(image.address(engine::globals::kGameThreadId), thread_id);
    put<std::uint8_t>(image.address(engine::globals::kGameThreadIdInitialised), 1);
}

void clear_game_thread(GameImage& image) {
    put<std::uint32_t>(image.address(engine::globals::kGameThreadId), 0);
    put<std::uint8_t>(image.address(engine::globals::kGameThreadIdInitialised), 0);
}

std::uintptr_t current_world(const GameImage& image) {
    return get<std::uintptr_t>(image.address(engine::globals::kCurrentWorld));
}

}  // namespace tirramund::sim
