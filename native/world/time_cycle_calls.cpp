/*
 * Finds a clan's time cycle object, reads its clock directly from its fields and changes it only
 * through the game's own functions. Nothing is kept between calls, so the caller passes in the
 * address it has just resolved. Failures come back as 0 or false.
 */
#include "native/world/time_cycle_calls.hpp"

#include "native/game/detour_table.hpp"
#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/layout/game_layout_world.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
namespace sig = layout::signatures;
using F = layout::GameFunctionId;

}  // namespace

std::uintptr_t GameTimeCycle::resolve_time_cycle(std::uintptr_t clan) const {
    std::uintptr_t time_cycle = 0;
    if (clan == 0 || !game_.resolve_weak_reference(clan + offsets::kClanTimeCycle, time_cycle)) return 0;
    return time_cycle;
}

// Use neither output when this returns false: value may already have been filled when the second
// read fails.
bool GameTimeCycle::read_clock(std::uintptr_t time_cycle, std::uint64_t& value, std::uint8_t& valid) const {
    return read_field(time_cycle, offsets::kTimeCycleClock, value) &&
           read_field(time_cycle, offsets::kTimeCycleClockValid, valid);
}

bool GameTimeCycle::start_sleep(std::uintptr_t time_cycle, const SleepTarget& target) const {
    const auto sleep_request = trampoline_as<SleepRequestFunction>(Hook::sleep_request);
    // Without a trampoline there is no function to call; the false leaves the sleep inactive in
    // clock_step, which tries again next period.
    if (sleep_request == nullptr) return false;
    return platform::guarded_call(sleep_request, time_cycle, reinterpret_cast<std::uintptr_t>(target.data()));
}

bool GameTimeCycle::end_sleep(std::uintptr_t time_cycle) const {
    const auto sleep_end = trampoline_as<SleepEndFunction>(Hook::sleep_end);
    if (sleep_end == nullptr) return false;
    return platform::guarded_call(sleep_end, time_cycle, std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{0});
}

bool GameTimeCycle::set_clock(std::uintptr_t time_cycle, std::uint32_t value) const {
    const GameImage& image = game_.image();
    // The setter takes the address of the clock field, not of the time cycle object, and the value
    // widened to 64 bits.
    if (!platform::guarded_call(game_function_as<sig::SetClockValue>(image, F::set_clock_value),
                                time_cycle + offsets::kTimeCycleClock, std::uint64_t{value})) {
        return false;
    }
    std::uint8_t refresh_needed = 0;
    // Looked at only after the new value is in place. A flag that cannot be read counts as no
    // refresh needed.
    if (read_field(time_cycle, offsets::kTimeCycleRefreshNeeded, refresh_needed) && refresh_needed != 0) {
        platform::guarded_call(game_function_as<sig::TimeCycleRefresh>(image, F::time_cycle_refresh), time_cycle);
        platform::guarded_call(game_function_as<sig::TimeCycleApply>(image, F::time_cycle_apply), time_cycle);
    }
    return true;
}

}  // namespace tirramund::native
