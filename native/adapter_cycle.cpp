#include "native/adapter_cycle.hpp"

#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "native/adapter_clock.hpp"
#include "native/adapter_state.hpp"
#include "native/clan_records.hpp"
#include "native/clan_roster.hpp"
#include "native/game_checks.hpp"
#include "native/game_layout.hpp"
#include "native/game_layout_clan.hpp"
#include "native/local_pose.hpp"
#include "native/member_selection.hpp"
#include "native/mesh_identity.hpp"
#include "native/native_state.hpp"
#include "native/remote_players.hpp"
#include "native/host_pose_mirror.hpp"
#include "native/status_text.hpp"
#include "native/stop_restore.hpp"
#include "platform/guarded_memory.hpp"
#include "platform/thread_id.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// --- Steps of work that is not built yet: each keeps its place in the tick's order. ---
void release_laboratory_keys() {}
void laboratory_modifier_step() {}
void laboratory_input_step() {}
void combat_replica_step() {}
void clock_and_sleep_step() {}
void meteor_sites_step() {}
void local_capture_bookkeeping() {}
void recruitment_step() {}
void spectator_bone_step() {}
void bots_step() {}
void remote_bone_step() {}
void presentation_step(std::uintptr_t /*local body*/) {}
void stop_bot_pickup_task() {}
void undo_spectator_bone_override() {}

struct SharedInputs {
    std::uint32_t assigned = 0;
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
bool clan_still_attached(const GameCalls& game, const ModuleState& state) {
    if (!selection_state().selected) return true;
    std::uintptr_t clan = 0;
    return game.resolve_weak_reference(state.game_player + offsets::kGamePlayerClan, clan) && clan == state.clan;
}

void active_cycle(const GameCalls& game, const ModuleState& state, std::int64_t now) {
    const std::uintptr_t clan = state.clan;
    AdapterState& adapter = adapter_state();
    // 17.1
    std::uint32_t member = 0;
    std::uintptr_t body = 0;
    std::uintptr_t root = 0;
    if (!read_current_member(clan, member) || member == 0 || !game.member_character(clan, member, body) ||
        body == 0 || !read_root_component(body, root)) {
        forget_local_body();
        publish_status("selecting\nphase=waiting_for_local_member");
        return;
    }
    ActorPose pose;
    if (!read_actor_pose(game, body, pose)) throw std::runtime_error("ERROR: local pose read failed");
    remember_local_body(body);
    // 17.2
    if (settle_handover(now, member, pose)) return;
    // 17.3 to 17.5
    clock_and_sleep_step();
    meteor_sites_step();
    local_capture_bookkeeping();
    // 17.6
    SharedInputs inputs;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        inputs.poses = shared.remote_poses;
        inputs.owners = shared.remote_owners;
        inputs.owners_valid = shared.remote_owners_valid;
    }
    // 17.7
    const std::vector<RosterMember> roster = read_clan_roster(clan);
    if (now >= adapter.next_roster_ns) {
        adapter.next_roster_ns = now + kRosterPeriodNs;
        recruitment_step();
        std::string records = clan_records_text(game, clan);
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        shared.clan_roster_text = std::move(records);
    }
    // 17.8
    if (state.spectator) {
        spectator_pose_step(game, member, body, pose, inputs.poses, now);
        spectator_bone_step();
        publish_status(spectator_status_text(member, pose));
        return;
    }
    // 17.9 to 17.12
    bots_step();
    apply_pose_records(game, clan, inputs.poses, roster, member, now);
    remote_bone_step();
    expire_entries(game, clan, inputs.owners, inputs.owners_valid, now);
    presentation_step(body);
    // 17.13 and 17.14
    const std::uint64_t sequence = adapter.counters.sent + 1;
    adapter.counters.sent = sequence;
    std::string pose_text = local_pose_text(sequence, member, pose);
    std::string status = active_status_text(game, {member, clan, state.game_player, body, pose}, now);
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    shared.local_pose_text = std::move(pose_text);
    shared.status_text = std::move(status);
}

}  // namespace

void run_adapter_tick(std::uintptr_t world) {
    ModuleState& state = module_state();
    // 1. and 2.
    if (!state.running.load()) return;
    const std::int64_t now = adapter_now_ns();
    AdapterSession& session = adapter_session();
    session.ticks += 1;
    // 3.
    const GameImage& image = state.image;
    std::uint32_t game_thread = 0;
    if (!read_game_thread_id(image, game_thread) || game_thread != platform::current_thread_id()) {
        session.wrong_thread += 1;
        return;
    }
    // 4. Other worlds ticking in the same frame (previews) are not the session's.
    std::uintptr_t current_world = 0;
    if (!platform::guarded_read_value(image.address(layout::kCurrentWorldRva), current_world) ||
        current_world != world) {
        return;
    }
    // 5.
    AdapterState& adapter = adapter_state();
    if (adapter.world == 0) {
        adapter.world = world;
        platform::guarded_read_value(world + layout::offsets::kWorldTimeSeconds, adapter.world_time_at_attachment);
    } else if (adapter.world != world) {
        release_laboratory_keys();
        end_without_restore("stopped\nreason=world_changed");
        return;
    }
    // 6. and 7.
    laboratory_modifier_step();
    const GameCalls game(image);
    if (!clan_still_attached(game, state)) {
        release_laboratory_keys();
        end_without_restore("stopped\nreason=clan_changed");
        return;
    }
    // 8.
    if (state.stop_requested.load()) {
        stop_and_restore();
        return;
    }
    // 9. to 11.
    if (state.spectator) spectator_mirror_upkeep(game, state.game_player, now);
    lease_upkeep(game, state.clan, now);
    laboratory_input_step();
    // 12.
    if (now < adapter.next_full_cycle_ns) return;
    adapter.next_full_cycle_ns = now + kFullCyclePeriodNs;
    // 13. to 16.
    if (!is_live_uobject(image, state.clan) || !is_live_uobject(image, state.game_player)) {
        throw std::runtime_error(std::string(kLiveUObjectRequired));
    }
    combat_replica_step();
    const std::uint32_t assigned = take_assigned_member();
    if (selection_step(game, now, assigned) != SelectionOutcome::active) return;
    // 17.
    active_cycle(game, state, now);
}

void reset_adapter_cycle(std::uint32_t start_member) {
    reset_adapter_state();
    reset_remote_players();
    reset_selection_state(start_member);
    reset_spectator_mirror();
    reset_mesh_identity_cache();
    forget_local_body();
}

RestoreReport restore_adapter_cycle() {
    const ModuleState& state = module_state();
    const GameCalls game(state.image);
    RestoreReport report;
    try {
        hand_back_previous_body(game, state.clan);
    } catch (...) {
        forget_previous_body();
    }
    if (state.spectator) undo_spectator_bone_override();
    release_laboratory_keys();
    stop_bot_pickup_task();
    report.leases = remote_players().entries.size();
    report.restored = restore_all_entries(game, state.clan);
    forget_local_body();
    return report;
}

void end_without_restore(const char* reason_text) {
    forget_previous_body();
    drop_all_entries();
    forget_local_body();
    publish_status(reason_text);
    ModuleState& state = module_state();
    state.running.store(false);
}

}  // namespace tirramund::native
