#include "sim/world.hpp"

#include "sim/engine/build.hpp"
#include "sim/engine/world.hpp"

namespace tirramund::sim {
namespace {


// UWorld::Tick(world, tick type, delta seconds): advances the world's clock and frame count.
void TIRRAMUND_GAME_ABI world_tick(std::uintptr_t world, std::int32_t, float delta_seconds) {
    put(world + kWorldFrameCounterOffset, get<std::uint64_t>(world + kWorldFrameCounterOffset) + 1);
    put(world + engine::world::kTimeSeconds,
        get<float>(world + engine::world::kTimeSeconds) + delta_seconds);
}

}  // namespace

World::World(GameImage& image, ObjectArena& objects)
    : image_(image), address_(objects.create("UWorld", kWorldObjectSize)) {
    // Only the first world gives UWorld::Tick its body: a later one must not drop a detour or a
    // body chained onto it.
    if (image_.has_stub_body(GameFunctionId::world_tick)) {
        image_.set_body<GameFunctionId::world_tick>(&world_tick);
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
