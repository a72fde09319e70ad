/*
 * Drives the mapper in a loop of step, publish and sleep until a stop is requested, then removes
 * the mapping and publishes once more. Once started, only the worker thread touches mapper_; other
 * threads see the copies in report_, changes_ and lines_, which mutex_ guards together with the
 * stop flag.
 */
#include "bridge/port_mapping/port_mapping_worker.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tirramund::bridge {
namespace {

// The longest the thread sleeps between steps: the clock it is given need not be the condition
// variable's, so it looks again at least this often.
constexpr std::int64_t kLongestSleepNs = kNanosecondsPerSecond;

}  // namespace

PortMappingWorker::PortMappingWorker(PortMapperSettings settings, RouterFinder finder, Clock clock)
    : mapper_(std::move(settings), std::move(finder)), clock_(std::move(clock)) {}

PortMappingWorker::~PortMappingWorker() { stop(); }

void PortMappingWorker::start() {
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    }
}

void PortMappingWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the request cannot fall between the thread's test of the flag and
        // its sleep and be missed.
        stop_requested_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        // The lock is released by now; joining while holding it would deadlock, because run()
        // needs it to finish.
        thread_.join();
    }
}

void PortMappingWorker::run() {
    for (;;) {
        const std::int64_t due = mapper_.step(clock_());
        publish();
        std::unique_lock lock(mutex_);
        if (stop_requested_) {
            break;
        }
        // A step due in 30 s still sleeps 1 s, and an overdue one not at all. Waking early does no
        // harm, since step() compares the times itself.
        const std::int64_t wait_ns = std::clamp<std::int64_t>(due - clock_(), 0, kLongestSleepNs);
        wake_.wait_for(lock, std::chrono::nanoseconds(wait_ns), [this] { return stop_requested_; });
        if (stop_requested_) {
            break;
        }
    }
    mapper_.stop();
    publish();
}

void PortMappingWorker::publish() {
    std::vector<std::string> lines = mapper_.take_lines();
    std::lock_guard lock(mutex_);
    if (!(mapper_.report() == report_)) {
        report_ = mapper_.report();
        ++changes_;
    }
    lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

MappingReport PortMappingWorker::report() const {
    std::lock_guard lock(mutex_);
    return report_;
}

std::uint64_t PortMappingWorker::report_changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

std::vector<std::string> PortMappingWorker::take_lines() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}

}  // namespace tirramund::bridge
