#pragma once
// The clock step's view of the game: the clan's time cycle object, its clock fields, the game's sleep
// start and end (through the sleep hooks' trampolines, so the module's own interception is bypassed)
// and the clock setter with its refresh.

#include <cstdint>

#include "native/game/game_calls.hpp"
#include "native/world/world_clock.hpp"

namespace tirramund::native {

class GameTimeCycle final : public TimeCycleGame {
public:
    explicit GameTimeCycle(const GameCalls& game) : game_(game) {}

    std::uintptr_t resolve_time_cycle(std::uintptr_t clan) const override;
    bool read_clock(std::uintptr_t time_cycle, std::uint64_t& value, std::uint8_t& valid) const override;
    bool start_sleep(std::uintptr_t time_cycle, const SleepTarget& target) const override;
    bool end_sleep(std::uintptr_t time_cycle) const override;
    bool set_clock(std::uintptr_t time_cycle, std::uint32_t value) const override;

private:
    const GameCalls& game_;
};

}  // namespace tirramund::native
