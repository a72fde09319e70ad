/*
 * Keeps a list of timed, level walks and moves their actors frame by frame. walk() validates and
 * normalises a request and stores it, at most one per actor; step() advances the stored walks and
 * drops the finished ones. One mutex guards the list in every method.
 */
#include "sim/characters/walking.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "sim/characters/character.hpp"

namespace tirramund::sim {
namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979323846f;

}  // namespace

void Walking::walk(std::uintptr_t actor, float direction_x, float direction_y, float speed, float seconds) {
    const float length = std::hypot(direction_x, direction_y);
    // Written as !(length > 0) so that NaN, which fails every ordered comparison, is rejected
    // along with zero.
    if (!(length > 0) || !std::isfinite(length)) throw std::invalid_argument("walk direction must not be zero");
    if (!(speed >= 0) || !std::isfinite(speed)) throw std::invalid_argument("walk speed must not be negative");
    if (!(seconds >= 0) || !std::isfinite(seconds)) throw std::invalid_argument("walk time must not be negative");
    const Walk walk{actor, direction_x / length, direction_y / length, speed, seconds};
    std::lock_guard lock(mutex_);
    for (Walk& existing : walks_) {
        if (existing.actor == actor) {
            existing = walk;
            return;
        }
    }
    // Checked after the search, so replacing an actor's walk still works with the list full.
    if (walks_.size() >= kMaxWalks) throw std::length_error("too many walks at once");
    walks_.push_back(walk);
}

void Walking::stop(std::uintptr_t actor) {
    std::lock_guard lock(mutex_);
    std::erase_if(walks_, [&](const Walk& walk) { return walk.actor == actor; });
}

bool Walking::walking(std::uintptr_t actor) const {
    std::lock_guard lock(mutex_);
    return std::any_of(walks_.begin(), walks_.end(), [&](const Walk& walk) { return walk.actor == actor; });
}

void Walking::step(float delta_seconds) {
    if (!(delta_seconds > 0)) return;
    std::lock_guard lock(mutex_);
    for (Walk& walk : walks_) {
        // The last frame is cut short: at speed 100 with 0.05 s left, a 0.1 s frame moves 5 units,
        // not 10.
        const float seconds = std::min(delta_seconds, walk.remaining);
        Vec3 location = actor_location(walk.actor);
        location.x += walk.direction_x * walk.speed * seconds;
        location.y += walk.direction_y * walk.speed * seconds;
        Rotator rotation = actor_rotation(walk.actor);
        // Direction (0, 1) gives a yaw of 90 degrees; pitch and roll stay as they were.
        rotation.yaw = std::atan2(walk.direction_y, walk.direction_x) * kRadiansToDegrees;
        place_actor(walk.actor, location, rotation);
        walk.remaining -= seconds;
    }
    std::erase_if(walks_, [](const Walk& walk) { return !(walk.remaining > 0); });
}

}  // namespace tirramund::sim
