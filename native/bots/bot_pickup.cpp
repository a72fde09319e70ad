/*
 * Runs the gathering task as a small state machine over BotPickupTask: idle, active, then resting
 * until the cooldown deadline. pickup_step is called repeatedly with the current conditions and
 * the session's clock, and the target kept at the start is the one later stopped.
 */
#include "native/bots/bot_pickup.hpp"

#include <stdexcept>

namespace tirramund::native {
namespace {

void rest(BotPickupTask& task, std::string text, std::int64_t now_ns) {
    task.text = std::move(text);
    task.cooldown_deadline_ns = now_ns + kPickupCooldownNs;
}

}  // namespace

void pickup_step(BotPickupTask& task, const PickupGame& game, const PickupConditions& conditions,
                 const std::vector<exchange::BotResource>& resources, std::int64_t now_ns) {
    if (task.active) {
        // A pickup started at 100 s is kept at 109 s and stopped at 110 s, or earlier once the
        // list empties or the group is no longer exclusive. Losing the free hand does not end it.
        if (now_ns - task.start_ns < kPickupRunNs && conditions.bots_listed && conditions.exclusive) return;
        // The throw leaves the task active, so the next step tries the stop again.
        if (!game.stop(task.target)) throw std::runtime_error(std::string(kBotPickupStopFailed));
        task.active = false;
        rest(task, "cooldown", now_ns);
    }
    if (conditions.exclusive && conditions.free_hand && !resources.empty() && now_ns >= task.cooldown_deadline_ns) {
        const exchange::BotResource& resource = resources[task.resource_counter % resources.size()];
        // Advanced before the target is checked, so an unusable resource is passed over after the
        // rest. With three resources, counter 4 picks index 1 and the next attempt index 2.
        task.resource_counter += 1;
        const std::uintptr_t target = game.usable_target(resource);
        if (target == 0) {
            rest(task, "resource_unavailable", now_ns);
            return;
        }
        if (!game.start(target)) throw std::runtime_error(std::string(kBotPickupDispatchFailed));
        task.target = target;
        task.active = true;
        task.start_ns = now_ns;
        task.text = "pickup:" + resource.name;
    } else if (!task.active && !conditions.exclusive && conditions.bots_listed) {
        // Also reached in the step that just stopped a pickup, where it replaces the "cooldown"
        // text; the deadline stays in force.
        task.text = "waiting_exclusive_group";
    }
}

bool stop_pickup_at_end(BotPickupTask& task, const PickupGame& game) {
    if (!task.active) return true;
    // Cleared before the call, so a second call finds nothing to stop and returns true.
    task.active = false;
    return game.stop(task.target);
}

std::string bot_task_lines(const BotPickupTask& task) {
    return "\nbot_capabilities=" + std::string(kBotCapabilities) + "\nbot_task=" + task.text;
}

}  // namespace tirramund::native
