#pragma once
// The stand-in's time cycle: the world clock the clan reaches through its weak reference
// (engine::clan::kTimeCycle). The clock advances with the frames' time, one unit a second, and
// kSleepClockRate units a second while the player sleeps; a sleep ends when the clock reaches the
// time the sleep asked for, and the game then calls its sleep end through the function's thunk.
// The game's sleep request, sleep end, clock setter, refresh and apply are the functions' bodies.

#include <cstddef>
#include <cstdint>

#include "sim/image/game_image.hpp"
#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kTimeCycleObjectSize = 1024;
// Clock units a second of frame time, awake and asleep.
inline constexpr double kAwakeClockRate = 1.0;
inline constexpr double kSleepClockRate = 60.0;
// Stand-in-only fields, clear of the build's own.
inline constexpr std::size_t kTimeCycleSleeping = 600;  // u8, 1 while the player sleeps
inline constexpr std::size_t kTimeCycleWakeAt = 608;    // u64: clock value the sleep ends at
inline constexpr std::size_t kTimeCycleFraction = 616;  // f64: clock progress below one unit
inline constexpr std::size_t kTimeCycleRefreshes = 624; // u32: refresh calls
inline constexpr std::size_t kTimeCycleApplies = 628;   // u32: apply calls
inline constexpr std::size_t kTimeCycleSleeps = 632;    // u32: sleeps started
inline constexpr std::size_t kTimeCycleWakes = 636;     // u32: sleeps ended

class TimeCycle {
public:
    // A valid clock at start_clock, reached from the clan's weak reference.
    TimeCycle(GameImage& image, ObjectArena& objects, std::uintptr_t clan, std::uint64_t start_clock);

    std::uintptr_t object() const { return object_; }
    std::uint64_t clock() const;
    void set_clock(std::uint64_t value);  // as the game's own setter does
    bool sleeping() const;
    std::uint32_t sleeps() const;
    std::uint32_t wakes() const;
    std::uint32_t refreshes() const;

    // The player lies down in a bed: the game asks to sleep for duration clock units, from its own
    // call site of the sleep request.
    void sleep_in_bed(std::uint32_t duration);

    // One frame's time; ends a sleep whose time has come.
    void advance(float delta_seconds);

private:
    GameImage& image_;
    std::uintptr_t object_;
};

// Installs the time cycle's game function bodies.
void install_time_cycle_functions(GameImage& image);

}  // namespace tirramund::sim
