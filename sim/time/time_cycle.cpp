#include "sim/time/time_cycle.hpp"

#include <cmath>

#include "sim/engine/clan.hpp"
#include "sim/engine/time_cycle.hpp"
#include "sim/image/game_calls.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {

namespace layout = engine::time_cycle;

void count(std::uintptr_t field) { put(field, get<std::uint32_t>(field) + 1); }

// (time cycle, requested target: the clock units to sleep, and a value the stand-in keeps as given).
void TIRRAMUND_GAME_ABI sleep_request(std::uintptr_t time_cycle, std::uint32_t* target) {
    if (target == nullptr) return;
    put(time_cycle + kTimeCycleWakeAt, get<std::uint64_t>(time_cycle + layout::kClockValue) + target[0]);
    put<std::uint8_t>(time_cycle + kTimeCycleSleeping, 1);
    count(time_cycle + kTimeCycleSleeps);
}

void TIRRAMUND_GAME_ABI sleep_end(std::uintptr_t time_cycle, std::uint64_t, std::uint64_t, std::uint64_t) {
    if (get<std::uint8_t>(time_cycle + kTimeCycleSleeping) == 0) return;
    put<std::uint8_t>(time_cycle + kTimeCycleSleeping, 0);
    count(time_cycle + kTimeCycleWakes);
}

// A clock set from outside the cycle leaves the cycle's derived state to be refreshed.
void TIRRAMUND_GAME_ABI set_clock_value(std::uint64_t* field, std::uint64_t value) {
    *field = value;
    const auto time_cycle = reinterpret_cast<std::uintptr_t>(field) - layout::kClockValue;
    put<std::uint8_t>(time_cycle + layout::kRefreshNeeded, 1);
}

void TIRRAMUND_GAME_ABI refresh(std::uintptr_t time_cycle) {
    put<std::uint8_t>(time_cycle + layout::kRefreshNeeded, 0);
    count(time_cycle + kTimeCycleRefreshes);
}

void TIRRAMUND_GAME_ABI apply(std::uintptr_t time_cycle) { count(time_cycle + kTimeCycleApplies); }

}  // namespace

TimeCycle::TimeCycle(GameImage& image, ObjectArena& objects, std::uintptr_t clan, std::uint64_t start_clock)
    : image_(image), object_(objects.create("TimeCycle", kTimeCycleObjectSize)) {
    put(object_ + layout::kClockValue, start_clock);
    put<std::uint8_t>(object_ + layout::kClockValid, 1);
    put_weak_reference(clan + engine::clan::kTimeCycle, object_);
}

std::uint64_t TimeCycle::clock() const { return get<std::uint64_t>(object_ + layout::kClockValue); }

void TimeCycle::set_clock(std::uint64_t value) {
    image_.call<GameFunctionId::set_clock_value>(reinterpret_cast<std::uint64_t*>(object_ + layout::kClockValue),
                                                 value);
}

bool TimeCycle::sleeping() const { return get<std::uint8_t>(object_ + kTimeCycleSleeping) != 0; }
std::uint32_t TimeCycle::sleeps() const { return get<std::uint32_t>(object_ + kTimeCycleSleeps); }
std::uint32_t TimeCycle::wakes() const { return get<std::uint32_t>(object_ + kTimeCycleWakes); }
std::uint32_t TimeCycle::refreshes() const { return get<std::uint32_t>(object_ + kTimeCycleRefreshes); }

void TimeCycle::sleep_in_bed(std::uint32_t duration) {
    std::uint32_t target[2] = {duration, 0};
    request_sleep_from_bed(image_, object_, target);
}

void TimeCycle::advance(float delta_seconds) {
    if (!(delta_seconds > 0)) return;
    const double rate = sleeping() ? kSleepClockRate : kAwakeClockRate;
    const double progress = get<double>(object_ + kTimeCycleFraction) + rate * delta_seconds;
    const double whole = std::floor(progress);
    put(object_ + kTimeCycleFraction, progress - whole);
    put(object_ + layout::kClockValue, clock() + static_cast<std::uint64_t>(whole));
    if (sleeping() && clock() >= get<std::uint64_t>(object_ + kTimeCycleWakeAt)) {
        image_.call<GameFunctionId::time_cycle_sleep_end>(object_, std::uint64_t{0}, std::uint64_t{0},
                                                          std::uint64_t{0});
    }
}

void install_time_cycle_functions(GameImage& image) {
    image.set_body<GameFunctionId::time_cycle_sleep_request>(&sleep_request);
    image.set_body<GameFunctionId::time_cycle_sleep_end>(&sleep_end);
    image.set_body<GameFunctionId::set_clock_value>(&set_clock_value);
    image.set_body<GameFunctionId::time_cycle_refresh>(&refresh);
    image.set_body<GameFunctionId::time_cycle_apply>(&apply);
}

}  // namespace tirramund::sim
