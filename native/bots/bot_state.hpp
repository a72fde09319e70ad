#pragma once
// What the bots keep for one run: the follow requests sent (bot_members.hpp) and the gathering task
// (bot_pickup.hpp).

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace tirramund::native {

// Bots wait this long after a start before their first task.
inline constexpr std::int64_t kBotStartCooldownNs = 8'000'000'000;

// Member ID -> the process object a follow request was sent for.
struct BotFollowRequests {
    std::map<std::uint32_t, std::uintptr_t> sent;
};

struct BotPickupTask {
    std::string text = "waiting";        // bot_task
    std::uintptr_t target = 0;           // the running pickup's target object
    std::uint64_t resource_counter = 0;  // pickup attempts; picks the next resource
    bool active = false;
    std::int64_t start_ns = 0;             // the session's clock
    std::int64_t cooldown_deadline_ns = 0;  // no pickup starts before it
};

struct BotState {
    BotFollowRequests follow_requests;
    BotPickupTask pickup;
    std::array<float, 3> last_body_location{};  // the local body's location at the last bot step
};

}  // namespace tirramund::native
