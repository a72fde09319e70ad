#pragma once
// Scripted walking: a character walks level in a direction at a speed for a time, moved by the game
// each frame (its root component), facing where it goes. This is how a scenario makes a player move.

#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/world/rotation.hpp"

namespace tirramund::sim {

// Walks going on at once; a new walk of the same actor replaces its old one.
inline constexpr std::size_t kMaxWalks = 64;

class Walking {
public:
    // Starts a walk; throws std::invalid_argument for a zero direction, a negative speed or duration,
    // and std::length_error when kMaxWalks walks are going.
    void walk(std::uintptr_t actor, float direction_x, float direction_y, float speed, float seconds);
    void stop(std::uintptr_t actor);
    bool walking(std::uintptr_t actor) const;
    // One frame of delta_seconds on the game thread.
    void step(float delta_seconds);

private:
    struct Walk {
        std::uintptr_t actor;
        float direction_x, direction_y;  // unit length
        float speed;
        float remaining;
    };
    mutable std::mutex mutex_;
    std::vector<Walk> walks_;
};

}  // namespace tirramund::sim
