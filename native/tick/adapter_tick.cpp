#include "native/tick/adapter_tick.hpp"

#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "native/tick/laboratory_input.hpp"
#include "native/tick/bone_replay.hpp"
#include "native/tick/bots_step.hpp"
#include "native/tick/combat_step.hpp"
#include "native/players/clan_records.hpp"
#include "native/players/clan_roster.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/tick/host_pose_mirror.hpp"
#include "native/tick/local_capture_step.hpp"
#include "native/players/local_pose.hpp"
#include "native/tick/member_selection.hpp"
#include "native/tick/meteor_sites_step.hpp"
#include "native/session/native_state.hpp"
#include "native/tick/recruitment_step.hpp"
#include "native/tick/presentation_step.hpp"
#include "native/tick/remote_players.hpp"
#include "native/tick/status_text.hpp"
#include "native/tick/stop_restore.hpp"
#include "native/tick/world_clock_step.hpp"
#include "platform/guarded_memory.hpp"
#include "platform/thread_id.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

struct SharedInputs {
    std::vector<exchange::RemotePose> poses;
    std::set<std::uint32_t> owners;
    bool owners_valid = false;
};

std::uint32_t take_assigned_member() {
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    return shared.assigned_member;
}

// Once the local member is selected, the game player must still belong to the adapter's clan.
bool clan_still_attached(const AdapterSession& session) {
    if (!session.selection.selected) return true;
    std::uintptr_t clan = 0;
    return session.game.resolve_weak_reference(session.start.game_player + offsets::kGamePlayerClan, clan) &&
           clan == session.start.clan;
}

void active_cycle(AdapterSession& session, std::int64_t now) {
    const GameCalls& game = session.game;
    const SessionStart& start = session.start;
    // The local member, its body and pose.
    std::uint32_t member = 0;
    std::uintptr_t body = 0;
    std::uintptr_t root = 0;
    if (!read_current_member(start.clan, member) || member == 0 || !game.member_character(start.clan, member, body) ||
        body == 0 || !read_root_component(body, root)) {
        session.local = LocalCapture{};
        publish_status("selecting\nphase=waiting_for_local_member");
        return;
    }
    ActorPose pose;
    if (!read_actor_pose(game, body, pose)) throw std::runtime_error("ERROR: local pose read failed");
    session.local.body = body;
    // A handover still settling publishes "selecting\nmember=" until its time is up.
    if (settle_handover(session, now, member, pose)) return;
    clock_and_sleep_step(session, member, now);
    meteor_sites_step(session, now);
    local_capture_bookkeeping(session, member, body);
    // The remote pose records and owners, copied under the status mutex.
    SharedInputs inputs;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        inputs.poses = shared.remote_poses;
        inputs.owners = shared.remote_owners;
        inputs.owners_valid = shared.remote_owners_valid;
    }
    // The clan roster; every 500 ms recruitment and the clan records text for the worker.
    std::vector<RosterMember> roster = read_clan_roster(start.clan);
    if (now >= session.tick.next_roster_ns) {
        session.tick.next_roster_ns = now + kRosterPeriodNs;
        if (recruitment_step(session, member, roster)) roster = read_clan_roster(start.clan);
        std::string records = clan_records_text(game, start.clan);
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        shared.clan_roster_text = std::move(records);
    }
    // A spectator mirrors the host and publishes nothing of its own.
    if (start.spectator) {
        spectator_pose_step(session, member, body, pose, inputs.poses, now);
        spectator_bone_step(session, member, body, now);
        publish_status(spectator_status_text(session, member, pose));
        return;
    }
    const std::string bot_lines = bots_step(session, {member, pose.location, &roster, &inputs.poses}, now);
    // Remote players: new records, then bones, then expiry of the silent ones.
    apply_pose_records(session, inputs.poses, roster, member, now);
    remote_bone_step(session, now);
    expire_entries(session, inputs.owners, inputs.owners_valid, now);
    presentation_step(session, body);
    // The local pose line and the status text, stored together.
    // sent counts this run's pose lines; the sequence grows across runs.
    session.counters.sent += 1;
    const std::uint64_t sequence = ++module_state().pose_sequence;
    std::string pose_text = local_pose_text(sequence, member, pose, session.local.animation_sample);
    std::string status = active_status_text(session, {member, start.clan, start.game_player, body, pose, bot_lines}, now);
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    shared.local_pose_text = std::move(pose_text);
    shared.status_text = std::move(status);
}

}  // namespace

void adapter_tick(AdapterSession& session, std::uintptr_t world) {
    const ModuleState& state = module_state();
    if (!state.running.load()) return;
    const std::int64_t now = session.now_ns();
    session.tick.ticks += 1;
    const GameImage& image = session.start.image;
    // Game thread only: a tick on any other thread is counted and ignored.
    std::uint32_t game_thread = 0;
    if (!read_game_thread_id(image, game_thread) || game_thread != platform::current_thread_id()) {
        session.tick.wrong_thread += 1;
        return;
    }
    // Other worlds ticking in the same frame (previews) are not the session's.
    std::uintptr_t current_world = 0;
    if (!platform::guarded_read_value(image.address(layout::kCurrentWorldRva), current_world) ||
        current_world != world) {
        return;
    }
    // World tracking: attach to the first world; another one (a loaded save) ends the run.
    if (session.tick.world == 0) {
        session.tick.world = world;
        platform::guarded_read_value(world + offsets::kWorldTimeSeconds, session.tick.world_time_at_attachment);
    } else if (session.tick.world != world) {
        release_laboratory_keys(session);
        end_without_restore(session, "stopped\nreason=world_changed");
        return;
    }
    laboratory_modifier_step(session);
    // Clan tracking.
    if (!clan_still_attached(session)) {
        release_laboratory_keys(session);
        end_without_restore(session, "stopped\nreason=clan_changed");
        return;
    }
    if (state.stop_requested.load()) {
        stop_and_restore(&session);
        return;
    }
    // Every frame: the spectator's mirror, the puppets' leases and moves, laboratory input.
    if (session.start.spectator) spectator_mirror_upkeep(session, now);
    lease_upkeep(session, now);
    laboratory_input_step(session);
    // The full cycle, at most every 50 ms.
    if (now < session.tick.next_full_cycle_ns) return;
    session.tick.next_full_cycle_ns = now + kFullCyclePeriodNs;
    if (!is_live_uobject(image, session.start.clan) || !is_live_uobject(image, session.start.game_player)) {
        throw std::runtime_error(std::string(kLiveUObjectRequired));
    }
    combat_replica_step(session);
    if (selection_step(session, now, take_assigned_member()) != SelectionOutcome::active) return;
    active_cycle(session, now);
}

}  // namespace tirramund::native
