#pragma once
// The world clock and shared sleep of one session: the clock step (every full cycle, acting at most
// every 250 ms) keeps a client's clock on the host's, turns an intercepted local sleep request into a
// sleep that starts once the bridge's control record wants it, ends it when the record stops wanting
// it, and publishes the local clock line. The game is reached through TimeCycleGame so the rules run
// the same against the game and against a test's time cycle.

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/clock_control.hpp"
#include "native/world/world_clock_state.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kClockStepPeriodNs = 250'000'000;
// A client clock this far from the host's (or nearer) is left alone...
inline constexpr std::uint32_t kClockToleranceUnits = 15;
// ...and only clock values that fit the clock line's 32 bits are used.
inline constexpr std::uint64_t kMaxUsableClockValue = 0xFFFF'FFFFull;

// What the clock step needs of the game. Every call returns false when the game faulted or the
// object could not be read.
class TimeCycleGame {
public:
    virtual ~TimeCycleGame() = default;
    // The time cycle object of the clan (its weak reference); 0 when it does not resolve.
    virtual std::uintptr_t resolve_time_cycle(std::uintptr_t clan) const = 0;
    virtual bool read_clock(std::uintptr_t time_cycle, std::uint64_t& value, std::uint8_t& valid) const = 0;
    // The game's own sleep start and end, bypassing the module's interception.
    virtual bool start_sleep(std::uintptr_t time_cycle, const SleepTarget& target) const = 0;
    virtual bool end_sleep(std::uintptr_t time_cycle) const = 0;
    // Sets the clock value, and refreshes the time cycle when it says it needs that.
    virtual bool set_clock(std::uintptr_t time_cycle, std::uint32_t value) const = 0;
};

// Whether the control record wants the shared sleep to run now.
bool sleep_wanted(const exchange::ClockControl& control);

// The host clock value a client's clock must be set to, when this control record corrects it: a new
// host clock sequence and a distance above the tolerance, or any distance when the host just woke up.
std::optional<std::uint32_t> clock_correction(const WorldClockState& state, const exchange::ClockControl& control,
                                              std::uint32_t local_value);

// True when the step acts this cycle; it then waits one period.
bool clock_step_due(WorldClockState& state, std::int64_t now_ns);

// The step after its period check, with the control record copied from the shared state. Returns the
// clock line to publish; nullopt when this period publishes none.
std::optional<std::string> clock_step(WorldClockState& state, const TimeCycleGame& game,
                                      const exchange::ClockControl& control, std::uintptr_t clan,
                                      std::uint32_t local_member);

// The sleep request detour's decision: true when the request is taken for a shared sleep (its target
// stored, the game function not called).
bool intercept_sleep_request(WorldClockState& state, std::uintptr_t time_cycle,
                             bool from_game_call_site, const SleepTarget* target);

// The sleep end detour's bookkeeping (the game function is called whatever this does).
void note_sleep_end(WorldClockState& state, std::uintptr_t time_cycle);

}  // namespace tirramund::native
