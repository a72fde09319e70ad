/*
 * Replays received bone poses on puppet or spectator meshes and captures the local character's
 * pose for sending. The two step functions copy newer snapshots from the shared state into
 * BoneRecords, together with the pose the mesh shows at that moment. The finalize detour then
 * looks up the record for each component, writes a blend of both poses before the game's own
 * function runs, and measures the result afterwards. The same detour captures the local mesh once
 * the game has finalised it. Records belong to the game thread; only snapshots and the outgoing
 * blob pass through the status mutex.
 */
#include "native/tick/bone_replay.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <sstream>
#include <vector>

#include "native/presentation/bone_blend.hpp"
#include "native/game/detours.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/presentation/mesh_bones.hpp"
#include "native/session/native_state.hpp"
#include "native/presentation/presentation_calls.hpp"
#include "platform/clock.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// The mesh's current pose as a record's previous state; false when the component transform is not
// all finite (the bones may be missing: the latest are then used as they are).
bool take_previous_state(std::uintptr_t mesh, BoneRecord& record) {
    // Read into a local first, so a false return leaves the record's previous state untouched.
    // Because the shown pose is the starting point, a snapshot that arrives in the middle of a
    // blend continues from what is visible.
    exchange::ComponentTransform component;
    if (!read_component_transform(mesh, component) || !component_is_finite(component)) return false;
    record.previous_component = component;
    record.previous_bones.clear();
    BoneArray shown;
    if (read_bone_array(mesh, BoneArrayRole::read, shown) && !read_bones(shown, record.previous_bones)) {
        // A failed read may have left some bones behind, and a partial set must not enter the
        // blend.
        record.previous_bones.clear();
    }
    return true;
}

// The replayed record for a component, or null.
BoneRecord* record_for(AdapterSession& session, std::uintptr_t component, std::int64_t now) {
    // A spectator run replays only the mirror record and returns before the remote entries are
    // searched.
    if (session.start.spectator) {
        BoneRecord& mirror = session.spectator_bones;
        if (component != mirror.mesh || component == 0) return nullptr;
        // Both the bones and the host's pose must be recent. If either goes stale, the override is
        // undone and the component is left to the game.
        const bool fresh = !mirror.latest.bones.empty() && now - mirror.arrival_ns < kHostBonesFreshNs &&
                           session.mirror.has_host_pose && now - session.mirror.last_host_pose_ns < kHostBonesFreshNs;
        if (fresh) return &mirror;
        undo_spectator_bone_override(session);
        return nullptr;
    }
    // The local mesh is the source for capture, so it must never be overwritten by a replay.
    if (component == session.local.mesh) return nullptr;
    for (auto& [member, entry] : session.remote.entries) {
        if (entry.mesh == component && !entry.bones.latest.bones.empty()) return &entry.bones;
    }
    return nullptr;
}

// Before the game finalises: writes the blended pose. True when the bones were written.
bool replay(AdapterSession& session, std::uintptr_t component, BoneRecord& record, std::int64_t now) {
    BoneArray editable;
    // Bones are matched by index, so a different skeleton or bone count would put transforms on
    // the wrong bones. Such a pose is refused and counted, and the game's own pose stays.
    if (skeleton_identity(session.game, session.mesh_identities, component) != record.latest.skeleton ||
        !read_bone_array(component, BoneArrayRole::editable, editable) ||
        static_cast<std::size_t>(editable.count) != record.latest.bones.size()) {
        record.refusals += 1;
        return false;
    }
    const float alpha = blend_alpha(now, record.arrival_ns);
    // Only the first override saves the transform. Later previous states are read from a mesh that
    // is already overridden, so saving again would lose the one to restore.
    if (&record == &session.spectator_bones && !record.saved) {
        record.saved_component = record.previous_component;
        record.saved = true;
    }
    const exchange::ComponentTransform component_transform =
        blend_component(record.previous_component, record.latest.component, alpha);
    // A failure here is counted but does not stop the replay; the bones are still written, and
    // they alone decide the return value.
    if (!set_relative_transform(session.game, component, component_transform)) session.counters.bone_faults += 1;
    // The blend is kept in the record because read_back compares the finalised bones with it.
    blend_bones(record.previous_bones, record.latest.bones, alpha, record.written);
    if (!write_bones(editable, record.written)) {
        session.counters.bone_faults += 1;
        return false;
    }
    return true;
}

// After the game finalised a written pose: how far the shown bones are from what was written.
void read_back(AdapterSession& session, std::uintptr_t component, BoneRecord& record) {
    record.applications += 1;
    if (&record == &session.spectator_bones) session.counters.host_bone_updates += 1;
    BoneArray shown;
    std::vector<exchange::Bone> bones;
    const std::vector<exchange::Bone>& written = record.written;
    // When the bones cannot be compared, the last measured difference stays, although the
    // application has already been counted.
    if (!read_bone_array(component, BoneArrayRole::read, shown) || !read_bones(shown, bones) ||
        bones.size() != written.size()) {
        return;
    }
    float largest = 0;
    for (std::size_t b = 0; b < bones.size(); ++b) {
        for (std::size_t i = 0; i < 3; ++i) {
            // This is the largest offset on a single axis, not a distance: offsets of 0.1, -0.4
            // and 0.2 give 0.4. Rotation is not compared.
            largest = std::max(largest, std::fabs(bones[b].translation[i] - written[b].translation[i]));
        }
    }
    record.largest_difference = largest;
}

// After the game finalised the local character's mesh: at most every 50 ms, its pose for the bridge.
void capture(AdapterSession& session, std::uintptr_t component, std::int64_t now) {
    LocalCapture& local = session.local;
    if (session.start.spectator || component != local.mesh || component == 0 || local.member == 0 ||
        now < local.next_bone_capture_ns) {
        return;
    }
    // Set before the reads, so a failed capture also waits a full period instead of retrying every
    // frame.
    local.next_bone_capture_ns = now + kBoneCapturePeriodNs;
    exchange::BoneSnapshot snapshot;
    snapshot.sequence = static_cast<std::uint64_t>(platform::unix_microseconds());
    snapshot.member = local.member;
    snapshot.skeleton = skeleton_identity(session.game, session.mesh_identities, component);
    BoneArray shown;
    if (snapshot.skeleton == 0 || !read_bone_array(component, BoneArrayRole::read, shown) ||
        !read_bones(shown, snapshot.bones) || !read_component_transform(component, snapshot.component)) {
        return;
    }
    // The encoder refuses invalid bones and component values beyond 10000.
    exchange::Bytes blob = exchange::encode_bone_snapshot(snapshot);
    if (blob.empty()) return;
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    // Replaces a blob not yet taken instead of queueing behind it, as only the newest pose
    // matters.
    shared.local_avatar_blob = std::move(blob);
    session.counters.bone_captures += 1;
}

}  // namespace

void TIRRAMUND_GAME_ABI finalize_bone_transform_detour(std::uintptr_t component) {
    const auto finalize = trampoline_as<FinalizeBoneTransformFunction>(Hook::finalize_bone_transform);
    AdapterSession* session = running_session();
    // Without a run, or off the game thread, the call goes straight through, since session state
    // may be touched only on that thread.
    if (session == nullptr || !on_game_thread(session->start.image)) {
        finalize(component);
        return;
    }
    // Stays null unless replay wrote the bones, so read_back never measures a pose the game
    // produced itself.
    BoneRecord* written = nullptr;
    std::int64_t now = 0;
    // Exceptions are caught and counted here so that they neither escape into the game nor skip
    // its finalize call below.
    try {
        now = session->now_ns();
        if (BoneRecord* record = record_for(*session, component, now)) {
            if (replay(*session, component, *record, now)) written = record;
        }
    } catch (...) {
        session->counters.bone_faults += 1;
    }
    // Must sit between the two blocks: replay fills the bones this call finalises, and read_back
    // and capture need the finished result.
    finalize(component);
    try {
        if (written != nullptr) read_back(*session, component, *written);
        capture(*session, component, now);
    } catch (...) {
        session->counters.bone_faults += 1;
    }
}

void remote_bone_step(AdapterSession& session, std::int64_t now_ns) {
    // Snapshots are copied out under the lock, so the mesh reads below do not hold up the file
    // worker.
    std::map<std::uint32_t, exchange::BoneSnapshot> received;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        for (const auto& [member, snapshot] : shared.remote_avatars) {
            const auto entry = session.remote.entries.find(member);
            // Members without an entry are skipped, and a snapshot already taken is not newer than
            // itself, so it does not restart the blend.
            if (entry != session.remote.entries.end() && snapshot.sequence > entry->second.bones.latest.sequence) {
                received.emplace(member, snapshot);
            }
        }
    }
    for (auto& [member, snapshot] : received) {
        RemoteEntry& entry = session.remote.entries.at(member);
        BoneRecord& record = entry.bones;
        if (!take_previous_state(entry.mesh, record)) {
            // With no usable pose to start from, the component blends from the snapshot's own
            // transform, so it does not move during the blend.
            record.previous_component = snapshot.component;
            record.previous_bones.clear();
        }
        record.mesh = entry.mesh;
        record.latest = std::move(snapshot);
        record.arrival_ns = now_ns;
        entry.last_update_ns = now_ns;
    }
}

void spectator_bone_step(AdapterSession& session, std::uint32_t member, std::uintptr_t body, std::int64_t now_ns) {
    std::uintptr_t mesh = 0;
    read_field(body, offsets::kCharacterMesh, mesh);
    BoneRecord& record = session.spectator_bones;
    // A new body or mesh starts an empty record. This also drops the saved transform, which
    // belonged to the old mesh, and lets the current snapshot be taken again.
    if (record.body != body || record.mesh != mesh) {
        record = BoneRecord{};
        record.body = body;
        record.mesh = mesh;
    }
    if (!session.mirror.has_host_pose || mesh == 0) return;
    exchange::BoneSnapshot snapshot;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        const auto found = shared.remote_avatars.find(member);
        if (found == shared.remote_avatars.end() || found->second.sequence <= record.latest.sequence) return;
        snapshot = found->second;
    }
    // Leaves the latest sequence unchanged, so the same snapshot is tried again on the next cycle.
    if (!take_previous_state(mesh, record)) return;
    record.latest = std::move(snapshot);
    record.arrival_ns = now_ns;
}

void undo_spectator_bone_override(AdapterSession& session) {
    BoneRecord& record = session.spectator_bones;
    if (!record.saved) return;
    // Cleared before the attempt, so each override is undone at most once even though record_for
    // calls this for every stale frame.
    record.saved = false;
    // If the skeleton no longer matches, the saved transform does not belong to what the mesh now
    // shows and is not applied.
    if (skeleton_identity(session.game, session.mesh_identities, record.mesh) != record.latest.skeleton) return;
    if (!set_relative_transform(session.game, record.mesh, record.saved_component)) session.counters.bone_faults += 1;
}

std::string remote_bones_text(const BoneRecord& record) {
    std::ostringstream out;
    // The order is bones, applications, refusals, largest difference: 60 bones written 120 times
    // with 2 refusals and a difference of 0.5 read "60,120,2,0.5".
    out << record.latest.bones.size() << ',' << record.applications << ',' << record.refusals << ','
        << record.largest_difference;
    return out.str();
}

}  // namespace tirramund::native
