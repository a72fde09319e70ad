#pragma once
// The stand-in's game thread: a thread recorded in the engine's game-thread id that runs the work it
// is given (the stand-in for ExecuteInGameThread) and ticks worlds through UWorld::Tick at its offset,
// so a detour on that function runs on every frame.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/world/world.hpp"

namespace tirramund::sim {

// The tick type the engine passes to UWorld::Tick for a normal frame.
inline constexpr std::int32_t kLevelTickAll = 2;
// Frame time passed to UWorld::Tick when frames run as fast as they can.
inline constexpr float kDefaultFrameSeconds = 1.0f / 60.0f;

// When each frame is due at a given rate; a rate of 0 runs frames back to back.
class FramePacer {
public:
    explicit FramePacer(double frames_per_second);
    // The delta seconds each frame passes to UWorld::Tick.
    float delta_seconds() const { return delta_seconds_; }
    // Waits until the next frame is due.
    void wait_for_next_frame();

private:
    bool paced_;
    float delta_seconds_;
    std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point due_;
};

class GameThread {
public:
    GameThread(GameImage& image, World& world) : image_(image), world_(world) {}

    // Runs work on a new thread recorded as the game thread and waits for it to finish.
    // Exceptions of work are carried back and rethrown here.
    void run(const std::function<void()>& work);

    // On the game thread: one frame; UWorld::Tick for the current world, then for every extra world.
    void tick_frame(float delta_seconds);
    // count frames; with frames_per_second above 0 each frame waits for its due time.
    void tick_frames(std::uint64_t count, double frames_per_second);

    // A second world ticked after the current one in every frame (a preview world).
    void add_extra_world(std::uintptr_t world) { extra_worlds_.push_back(world); }

private:
    GameImage& image_;
    World& world_;
    std::vector<std::uintptr_t> extra_worlds_;
};

}  // namespace tirramund::sim
