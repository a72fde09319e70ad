/*
 * Puts every exchanged buffer back to its empty value in place, under the caller's lock.
 */
#include "native/worker/shared_state.hpp"

namespace tirramund::native {

void SharedState::clear_buffers() {
    local_pose_text.clear();
    clan_roster_text.clear();
    local_avatar_blob.clear();
    local_clock_text.clear();
    local_meteor_text.clear();
    outgoing_events.clear();
    presentation_log_queue.clear();
    remote_poses.clear();
    nameplates.clear();
    remote_meteor_sites.clear();
    remote_avatars.clear();
    remote_owners.clear();
    // Dropped together with the set, so an emptied set is not taken for a valid list without
    // owners.
    remote_owners_valid = false;
    test_command = {};
    assigned_member = 0;
    clock_control = {};
    bots.clear();
    bot_resources.clear();
    received_presentation.clear();
    received_animal_states.clear();
    animal_snapshot_count = 0;
    received_retired_items.clear();
    // Counted up rather than reset, because readers compare it with the value they remembered.
    ++buffers_generation;
}

}  // namespace tirramund::native
