#pragma once
// The bots' gathering task: while the local player's group is the bots alone and a following bot has
// a free hand, the clan is sent to pick up one of the listed resources (taken round-robin), for at
// most 10 seconds; then it rests 30 seconds. One pickup at a time. The game is reached through
// PickupGame; the task's text is reported as bot_task.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/bot_resources.hpp"
#include "native/bots/bot_state.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kPickupRunNs = 10'000'000'000;
inline constexpr std::int64_t kPickupCooldownNs = 30'000'000'000;
inline constexpr std::string_view kBotPickupStopFailed = "ERROR: bot pickup stop failed";
inline constexpr std::string_view kBotPickupDispatchFailed = "ERROR: bot pickup dispatch failed";
inline constexpr std::string_view kBotCapabilities = "gather_v1";

class PickupGame {
public:
    virtual ~PickupGame() = default;
    // The clan's pickup task started or stopped on the target; false when the game faulted.
    virtual bool start(std::uintptr_t target) const = 0;
    virtual bool stop(std::uintptr_t target) const = 0;
    // The resource's pickup target when its object is a live object of its class; 0 otherwise.
    virtual std::uintptr_t usable_target(const exchange::BotResource& resource) const = 0;
};

struct PickupConditions {
    bool bots_listed = false;
    bool exclusive = false;  // the group is the bots alone
    bool free_hand = false;  // a following bot has an empty hand
};

// Keeps, stops or starts the pickup. Throws std::runtime_error with the stop or dispatch message
// when the game faults.
void pickup_step(BotPickupTask& task, const PickupGame& game, const PickupConditions& conditions,
                 const std::vector<exchange::BotResource>& resources, std::int64_t now_ns);

// Stops a running pickup when the session ends; false when the game faulted (the task is then
// forgotten all the same: the session is over).
bool stop_pickup_at_end(BotPickupTask& task, const PickupGame& game);

// "\nbot_capabilities=gather_v1\nbot_task=" and the task text.
std::string bot_task_lines(const BotPickupTask& task);

}  // namespace tirramund::native
