#pragma once
// The stand-in's UWorld and the engine globals around it: the current-world pointer and the
// game-thread id with its initialised byte, all at their offsets in the game image.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

// Stand-in-only fields of the world object, clear of every offset the module reads.
inline constexpr std::size_t kWorldObjectSize = 8192;
inline constexpr std::size_t kWorldFrameCounterOffset = 8000;  // u64, frames ticked
inline constexpr std::size_t kWorldOwnerOffset = 8008;         // World*: the stand-in object of the world

class World {
public:
    // Creates a world object; it is not current until make_current.
    World(GameImage& image, ObjectArena& objects);

    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    std::uintptr_t address() const { return address_; }
    void make_current();
    std::uint64_t frames_ticked() const;
    float time_seconds() const;

    // Skeletal mesh components the engine animates in this world: in every frame of UWorld::Tick,
    // each one's animation instance gets PreUpdateAnimation (when it has one), then the mesh gets
    // FinalizeBoneTransform, both through their thunks.
    void add_skeletal_mesh(std::uintptr_t mesh);
    void remove_skeletal_mesh(std::uintptr_t mesh);

    // The engine's animation of this world's meshes in one frame (run by UWorld::Tick's body).
    void animate(float delta_seconds);

private:
    GameImage& image_;
    std::uintptr_t address_;
    std::mutex meshes_mutex_;
    std::vector<std::uintptr_t> meshes_;
};

// Engine globals.
void record_game_thread(GameImage& image, std::uint32_t thread_id);
void clear_game_thread(GameImage& image);
std::uintptr_t current_world(const GameImage& image);

}  // namespace tirramund::sim
