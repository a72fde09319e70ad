#include "sim/world.hpp"

#include "native/game_layout.hpp"

namespace tirramund::sim {
namespace {

namespace layout = native::layout;

// UWorld::Tick(world, tick type, delta seconds): advances the world's clock and frame count.
void TIRRAMUND_GAME_ABI world_tick(std::uintptr_t world, std::int32_t, float delta_seconds) {
    put(world + kWorldFrameCounterOffset, get<std::uint64_t>(world + kWorldFrameCounterOffset) + 1);
    put(world + layout::offsets::kWorldTimeSeconds,
        get<float>(world + layout::offsets::kWorldTimeSeconds) + delta_seconds);
}

}  // namespace

World::World(GameImage& image, ObjectArena& objects)
    : image_(image), address_(objects.create("UWorld", kWorldObjectSize)) {
    // Only the first world gives UWorld::Tick its body: a later one must not drop a detour or a
    // body chained onto it.
    if (image_.slot_target(GameFunctionId::world_tick) == reinterpret_cast<void*>(&stub_game_function)) {
        image_.set_function_body(GameFunctionId::world_tick, reinterpret_cast<void*>(&world_tick));
    }
}

void World::make_current() { put(image_.address(layout::kCurrentWorldRva), address_); }

std::uint64_t World::frames_ticked() const { return get<std::uint64_t>(address_ + kWorldFrameCounterOffset); }

float World::time_seconds() const { return get<float>(address_ + layout::offsets::kWorldTimeSeconds); }

void record_game_thread(GameImage& image, std::uint32_t thread_id) {
    put(image.address(layout::kGameThreadIdRva), thread_id);
    put<std::uint8_t>(image.address(layout::kGameThreadIdInitialisedRva), 1);
}

void clear_game_thread(GameImage& image) {
    put<std::uint32_t>(image.address(layout::kGameThreadIdRva), 0);
    put<std::uint8_t>(image.address(layout::kGameThreadIdInitialisedRva), 0);
}

std::uintptr_t current_world(const GameImage& image) {
    return get<std::uintptr_t>(image.address(layout::kCurrentWorldRva));
}

}  // namespace tirramund::sim
