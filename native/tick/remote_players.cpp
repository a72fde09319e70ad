/*
 * Drives clan members controlled by other players as puppets of their received poses.
 * apply_pose_records creates or updates an entry per member in session.remote and sets its motion
 * target; lease_upkeep keeps the game from moving the body itself and advances the interpolation.
 * Entries leave through expiry, a changed body or an explicit restore, where restore_entry returns
 * the body to the game; drop_all_entries skips that. last_applied_by_player keeps the newest
 * sequence per player apart from the entries, so removing an entry does not by itself make old
 * records valid again.
 */
#include "native/tick/remote_players.hpp"

#include <exception>
#include <sstream>

#include "native/presentation/animation_sample.hpp"
#include "native/tick/bone_replay.hpp"
#include "native/tick/equipment_step.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/players/puppet_motion.hpp"
#include "native/players/remote_leases.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// Animation reset marker set when a puppet's animation instance changed (its bone replay starts over).
constexpr std::uint8_t kAnimationResetMarker = 2;

ActorPose record_pose(const exchange::PoseLine& pose) {
    ActorPose out;
    for (std::size_t i = 0; i < 3; ++i) {
        out.location[i] = static_cast<float>(pose.location[i]);
        out.rotation[i] = static_cast<float>(pose.rotation[i]);
    }
    return out;
}

// Compares exactly: both sides come from record_pose, so an unchanged record gives identical
// floats.
bool same_pose(const ActorPose& a, const ActorPose& b) { return a.location == b.location && a.rotation == b.rotation; }

void apply_record(AdapterSession& session, RemoteEntry& entry, const exchange::RemotePose& record,
                  std::int64_t now_ns) {
    const GameCalls& game = session.game;
    RemotePlayers& players = session.remote;
    AdapterCounters& counters = session.counters;
    const std::uint64_t sequence = record.pose.sequence;
    if (sequence <= entry.last_applied_sequence) return;
    const ActorPose target = record_pose(record.pose);
    // A repeated pose leaves the running motion alone; a restart would reset start_ns and stretch
    // the movement. The sequence and time below are still updated, so a player standing still is
    // not taken for silent.
    if (!(entry.motion.has_target && same_pose(entry.motion.target, target))) {
        ActorPose current;
        if (!read_actor_pose(game, entry.actor, current)) {
            throw std::runtime_error("ERROR: interpolation source pose required");
        }
        const bool snap = !entry.motion.has_target ||
                          squared_distance(target.location, current.location) > kSnapSquaredDistance;
        // Starting from the actor's present pose avoids a jump when a target arrives midway: at x
        // = 40 on the way from 0 to 100, a new target of 150 gives a motion from 40 to 150. For a
        // snap, source equals target, so the move made at once below already ends there.
        entry.motion.source = snap ? target : current;
        entry.motion.target = target;
        entry.motion.start_ns = now_ns;
        entry.motion.has_target = true;
        if (snap) {
            counters.snap_corrections += 1;
            run_interpolated_move(game, entry.actor, entry.motion, now_ns, counters.applied);
        }
    }
    entry.last_applied_sequence = sequence;
    players.last_applied_by_player[entry.player] = sequence;
    entry.last_update_ns = now_ns;
    counters.received_snapshots += 1;
}

}  // namespace

void apply_pose_records(AdapterSession& session, const std::vector<exchange::RemotePose>& records,
                        const std::vector<RosterMember>& roster, std::uint32_t local_member, std::int64_t now_ns) {
    const GameCalls& game = session.game;
    const std::uintptr_t clan = session.start.clan;
    RemotePlayers& players = session.remote;
    for (const exchange::RemotePose& record : records) {
        const auto member_id = static_cast<std::uint32_t>(record.pose.member);
        // The ID was cut to 32 bits above, so the wide value is tested too: 4,294,967,301 would
        // otherwise pass as member 5.
        if (member_id == local_member || record.pose.member > UINT32_MAX) continue;
        const std::uint64_t player = record.player;
        // Sequences must rise per player, whichever member the record names. With 50 applied, 50
        // again is skipped and 51 goes on.
        if (const auto last = players.last_applied_by_player.find(player);
            last != players.last_applied_by_player.end() && record.pose.sequence <= last->second) {
            continue;
        }
        const std::optional<RosterMember> member = find_roster_member(roster, member_id);
        if (!member || member->process == 0) continue;
        std::uintptr_t actor = 0;
        if (!game.member_character(clan, member_id, actor) || actor == 0) continue;

        // A new body or a new controlling player ends the old lease first; otherwise the old actor
        // would stay held with no entry to restore it from.
        if (const auto existing = players.entries.find(member_id);
            existing != players.entries.end() && (existing->second.actor != actor || existing->second.player != player)) {
            restore_entry(game, clan, existing->second);
            players.entries.erase(existing);
        }
        auto [position, created] = players.entries.try_emplace(member_id);
        RemoteEntry& entry = position->second;
        if (created) {
            entry.member = member_id;
            entry.player = player;
            entry.actor = actor;
            entry.process = member->process;
        }
        entry.visual = record.pose.extension;
        std::uintptr_t mesh = 0;
        std::uintptr_t animation = 0;
        if (read_field(actor, offsets::kCharacterMesh, mesh) && mesh != 0) {
            read_field(mesh, offsets::kMeshAnimationInstance, animation);
        }
        // Compared before the new instance is stored below; after that the change could not be
        // seen.
        if (animation != entry.animation_instance) entry.animation_reset = kAnimationResetMarker;
        entry.mesh = mesh;
        entry.animation_instance = animation;
        // Leases are taken once per entry, after its actor, process and mesh are filled in and
        // before apply_record can move the body.
        if (created) take_leases(game, clan, *member, entry, now_ns);
        apply_record(session, entry, record, now_ns);
    }
}

void lease_upkeep(AdapterSession& session, std::int64_t now_ns) {
    const GameCalls& game = session.game;
    const std::uintptr_t clan = session.start.clan;
    RemotePlayers& players = session.remote;
    AdapterCounters& counters = session.counters;
    for (auto it = players.entries.begin(); it != players.entries.end();) {
        RemoteEntry& entry = it->second;
        std::uintptr_t actor = 0;
        // The member must still resolve to the same actor; after a respawn the stored address may
        // belong to something else.
        if (game.member_character(clan, entry.member, actor) && actor != 0 && actor == entry.actor) {
            std::uint32_t flags = 0;
            if (read_field(actor, offsets::kCharacterFlags, flags) && (flags & offsets::kLogicEnabledBit) != 0 &&
                !game.set_logic_enabled(actor, false)) {
                throw std::runtime_error("ERROR: remote character logic lease failed");
            }
            // Renewed on each call in case ticking was switched back on. A refusal raises, because
            // the game's movement and the interpolation would then both drive the actor. A
            // movement address of 0 has nothing to switch off.
            if (!game.set_actor_tick_enabled(actor, false) ||
                (entry.movement != 0 && !game.set_component_tick_enabled(entry.movement, false))) {
                throw std::runtime_error("ERROR: remote movement lease failed");
            }
            run_interpolated_move(game, actor, entry.motion, now_ns, counters.applied);
            if (entry.mesh != 0) platform::guarded_write_value<std::uint8_t>(entry.mesh + offsets::kMeshUpdate, 0);
            ++it;
            continue;
        }
        // Its result is ignored; an unusable roster raises and ends the run like any other step.
        restore_entry(game, clan, entry);
        // Forgetting the sequence lets the player's present record be used once more, so the
        // member's new body can get an entry without a newer one.
        players.last_applied_by_player.erase(entry.player);
        it = players.entries.erase(it);
    }
}

void expire_entries(AdapterSession& session, const std::set<std::uint32_t>& owners, bool owners_valid,
                    std::int64_t now_ns) {
    RemotePlayers& players = session.remote;
    for (auto it = players.entries.begin(); it != players.entries.end();) {
        const RemoteEntry& entry = it->second;
        const std::int64_t silent = now_ns - entry.last_update_ns;
        bool expired = false;
        if (owners_valid) {
            // An owned member does not expire here, however long it is silent. Both limits are
            // exclusive: silence equal to the limit keeps the entry.
            expired = owners.count(entry.member) == 0 && silent > kRemoteExpiryNotOwnedNs;
        } else {
            expired = silent > kRemoteExpiryWithoutOwnersNs;
        }
        if (!expired) {
            ++it;
            continue;
        }
        restore_entry(session.game, session.start.clan, entry);
        // The player's sequence mark stays: after expiry at 50 a leftover record 50 cannot bring
        // the puppet back, but 51 can.
        it = players.entries.erase(it);
    }
}

bool has_remote_entry(const AdapterSession& session, std::uint32_t member) {
    return session.remote.entries.count(member) != 0;
}

bool restore_and_remove(AdapterSession& session, std::uint32_t member) {
    RemotePlayers& players = session.remote;
    const auto it = players.entries.find(member);
    if (it == players.entries.end()) return true;
    // The entry goes even when restoring fails, so a second call finds nothing and answers true;
    // the caller has to act on the first result.
    const bool restored = restore_entry(session.game, session.start.clan, it->second);
    players.entries.erase(it);
    return restored;
}

std::uint64_t restore_all_entries(AdapterSession& session) {
    std::uint64_t restored = 0;
    for (const auto& [member, entry] : session.remote.entries) {
        try {
            if (restore_entry(session.game, session.start.clan, entry)) restored += 1;
        } catch (const std::exception&) {
            // Counted as not restored; the walk goes on.
        }
    }
    // This clears the sequence marks along with the entries, so players seen before start afresh.
    session.remote = RemotePlayers{};
    return restored;
}

// Makes no game call and returns no lease, unlike restore_all_entries.
void drop_all_entries(AdapterSession& session) { session.remote = RemotePlayers{}; }

std::string remote_status_lines(const AdapterSession& session, std::int64_t now_ns) {
    const GameCalls& game = session.game;
    std::ostringstream out;
    const auto triple = [&out](const Vec3f& v) { out << v[0] << ',' << v[1] << ',' << v[2]; };
    for (const auto& [member, entry] : session.remote.entries) {
        out << "\nremote_bones_" << member << '=' << remote_bones_text(entry.bones);
        out << hands_line(session, member) << carried_children_line(session, member);
        out << "\nremote_animation_updates_" << member << '=' << entry.animation_updates;
        if (const std::string actual = animation_actual_text(entry.animation_instance); !actual.empty()) {
            out << "\nremote_animation_actual_" << member << '=' << actual;
        }
        if (entry.visual) {
            const exchange::PoseExtension& v = *entry.visual;
            out << "\nremote_visual_" << member << '=' << v.float_a << ',' << v.state << ',' << v.count_c << ','
                << v.count_d << ',' << v.flag_e << ',' << v.float_b;
        }
        Vec3f actual{};
        if (read_actor_location(entry.actor, actual)) {
            out << "\nremote_" << member << '=';
            triple(actual);
        }
        out << "\nremote_target_" << member << '=';
        triple(entry.motion.target.location);
        out << "\nremote_interp_" << member << '=';
        // The expected place at now_ns can be compared with the actual one above; without a target
        // there is no motion to evaluate.
        triple(entry.motion.has_target ? interpolated_pose(entry.motion, now_ns).location
                                       : entry.motion.target.location);
        bool actor_tick = false;
        bool movement_tick = false;
        std::uint32_t flags = 0;
        std::uintptr_t movement = 0;
        // The line appears only if all these reads succeed. A character without a movement
        // component passes and shows movement_tick:0; a fully held puppet shows 0 for all three
        // values.
        if (game.actor_tick_enabled(entry.actor, actor_tick) &&
            read_field(entry.actor, offsets::kCharacterMovement, movement) &&
            (movement == 0 || game.component_tick_enabled(movement, movement_tick)) &&
            read_field(entry.actor, offsets::kCharacterFlags, flags)) {
            out << "\nremote_state_" << member << "=actor_tick:" << (actor_tick ? 1 : 0)
                << ",movement_tick:" << (movement_tick ? 1 : 0)
                << ",logic:" << ((flags & offsets::kLogicEnabledBit) != 0 ? 1 : 0);
        }
    }
    return out.str();
}

}  // namespace tirramund::native
