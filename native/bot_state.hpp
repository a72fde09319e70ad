#pragma once
// What the bots keep for one run: the task text of the status lines and the time before which no
// new task starts.

#include <cstdint>
#include <string>

namespace tirramund::native {

// Bots wait this long after a start before their first task.
inline constexpr std::int64_t kBotStartCooldownNs = 8'000'000'000;

struct BotState {
    std::string task_text = "waiting";
    std::int64_t cooldown_deadline_ns = 0;  // the session's clock
};

}  // namespace tirramund::native
