#pragma once
// The bots in the session: the tick's bot step with the bot members and resources the worker read,
// and the end of a running pickup when the session stops.

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/remote_poses.hpp"
#include "native/session/adapter_session.hpp"
#include "native/players/clan_roster.hpp"

namespace tirramund::native {

struct BotStepInput {
    std::uint32_t local_member = 0;
    Vec3f body_location{};
    const std::vector<RosterMember>* roster = nullptr;
    const std::vector<exchange::RemotePose>* poses = nullptr;  // this cycle's remote pose records
};

// Every full cycle of the active phase (not in spectator mode). Returns the bot status lines, each
// beginning with a line feed. Throws the pickup stop and dispatch messages.
std::string bots_step(AdapterSession& session, const BotStepInput& input, std::int64_t now_ns);

// Stop and restore: stops a running pickup where the last bot step left the player.
void stop_bot_pickup_task(AdapterSession& session);

}  // namespace tirramund::native
