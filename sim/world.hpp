#pragma once
// The stand-in's UWorld and the engine globals around it: the current-world pointer and the
// game-thread id with its initialised byte, all at their offsets in the game image.

#include <cstddef>
#include <cstdint>

#include "sim/object_arena.hpp"

namespace tirramund::sim {

// Stand-in-only fields of the world object, clear of every offset the module reads.
inline constexpr std::size_t kWorldObjectSize = 8192;
inline constexpr std::size_t kWorldFrameCounterOffset = 8000;  // u64, frames ticked

class World {
public:
    // Creates a world object; it is not current until make_current.
    World(GameImage& image, ObjectArena& objects);

    std::uintptr_t address() const { return address_; }
    void make_current();
    std::uint64_t frames_ticked() const;
    float time_seconds() const;

private:
    GameImage& image_;
    std::uintptr_t address_;
};

// Engine globals.
void record_game_thread(GameImage& image, std::uint32_t thread_id);
void clear_game_thread(GameImage& image);
std::uintptr_t current_world(const GameImage& image);

}  // namespace tirramund::sim
