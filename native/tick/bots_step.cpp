/*
 * Runs the bots for one full cycle: copies the worker's bot and resource lists, settles which
 * members are bots, then drives the pickup with the conditions found. The member step runs first
 * because its free_hand result is a pickup condition.
 */
#include "native/tick/bots_step.hpp"

#include <mutex>
#include <set>

#include "native/bots/bot_calls.hpp"
#include "native/bots/bot_members.hpp"
#include "native/bots/bot_pickup.hpp"
#include "native/session/native_state.hpp"

namespace tirramund::native {

std::string bots_step(AdapterSession& session, const BotStepInput& input, std::int64_t now_ns) {
    std::vector<std::uint32_t> bots;
    std::vector<exchange::BotResource> resources;
    {
        // Both lists are copied under the lock, so the game calls below run without holding the
        // shared mutex.
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        bots = shared.bots;
        resources = shared.bot_resources;
    }
    const std::vector<RosterMember>& roster = *input.roster;
    std::set<std::uint32_t> remote_members;
    for (const auto& [member, entry] : session.remote.entries) remote_members.insert(member);
    // A member counts as remote as soon as a pose record names it, even without an entry in
    // session.remote yet.
    for (const exchange::RemotePose& record : *input.poses) {
        remote_members.insert(static_cast<std::uint32_t>(record.pose.member));
    }

    const GameBots game(session.game, session.start.clan, roster);
    const BotMemberReport report =
        bot_member_step(session.bots.follow_requests, game, bots, input.local_member, remote_members);

    const bool remote_players_present = !input.poses->empty() || !session.remote.entries.empty();
    PickupConditions conditions;
    conditions.bots_listed = !bots.empty();
    conditions.exclusive = exclusive_group(conditions.bots_listed, remote_players_present,
                                           conditions.bots_listed && outsider_follows(roster, bots, input.local_member));
    conditions.free_hand = report.free_hand;
    // Stored before pickup_step, which can throw, so that stop_bot_pickup_task still has this
    // cycle's location.
    session.bots.last_body_location = input.body_location;
    const GamePickup pickup(session.game, session.start.clan, input.body_location);
    pickup_step(session.bots.pickup, pickup, conditions, resources, now_ns);
    return report.lines + bot_task_lines(session.bots.pickup);
}

void stop_bot_pickup_task(AdapterSession& session) {
    const GamePickup pickup(session.game, session.start.clan, session.bots.last_body_location);
    // The session ends either way; a fault here must not keep the puppets from being restored.
    stop_pickup_at_end(session.bots.pickup, pickup);
}

}  // namespace tirramund::native
