#include "sim/world/game_thread.hpp"

#include <chrono>
#include <exception>
#include <thread>

#include "platform/thread_id.hpp"

namespace tirramund::sim {

void GameThread::run(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::thread thread([&] {
        record_game_thread(image_, platform::current_thread_id());
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    thread.join();
    if (failure) std::rethrow_exception(failure);
}

void GameThread::tick_frame(float delta_seconds) {
    const auto tick = image_.function<GameFunctionId::world_tick>();
    tick(current_world(image_), kLevelTickAll, delta_seconds);
    for (const std::uintptr_t extra : extra_worlds_) tick(extra, kLevelTickAll, delta_seconds);
}

void GameThread::tick_frames(std::uint64_t count, double frames_per_second) {
    FramePacer pacer(frames_per_second);
    for (std::uint64_t frame = 0; frame < count; ++frame) {
        pacer.wait_for_next_frame();
        tick_frame(pacer.delta_seconds());
    }
}

FramePacer::FramePacer(double frames_per_second)
    : paced_(frames_per_second > 0),
      delta_seconds_(paced_ ? static_cast<float>(1.0 / frames_per_second) : kDefaultFrameSeconds),
      period_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(paced_ ? 1.0 / frames_per_second : 0.0))),
      due_(std::chrono::steady_clock::now()) {}

void FramePacer::wait_for_next_frame() {
    if (!paced_) return;
    std::this_thread::sleep_until(due_);
    due_ += period_;
}

}  // namespace tirramund::sim
