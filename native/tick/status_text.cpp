/*
 * Composes the multi-line key=value text that reports how the active phase is going, in one form
 * for a player and a shorter one for a spectator. Both start with a bare active line and stream
 * session counters and the caller's values into a string; they change nothing in the session.
 * Pieces are joined by a line feed in front of a key, not after a value, so a helper's text can be
 * dropped in anywhere if it starts with a line feed or is empty. The finished text has no closing
 * line feed of its own.
 */
#include "native/tick/status_text.hpp"

#include <sstream>

#include "native/tick/equipment_step.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/tick/local_capture_step.hpp"
#include "native/tick/remote_players.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// Reported when the controller's ignore-input byte cannot be read.
constexpr unsigned kInputIgnoredUnreadable = 255;

// The stream's default format keeps six significant digits, so 12345.678 is written as 12345.7 and
// 123456789 as 1.23457e+08.
void triple(std::ostringstream& out, const Vec3f& v) { out << v[0] << ',' << v[1] << ',' << v[2]; }

}  // namespace

std::string active_status_text(const AdapterSession& session, const ActiveStatusInput& input, std::int64_t now_ns) {
    const AdapterCounters& c = session.counters;
    const SelectionState& selection = session.selection;
    const LaboratoryState& laboratory = session.laboratory;
    std::uintptr_t controller = 0;
    read_field(input.local_actor, offsets::kPawnController, controller);
    // The byte is widened to unsigned because an 8-bit value would be streamed as a character, not
    // a number. A byte of 1 prints as 1, and a failed read prints as 255.
    std::uint8_t ignore_input = 0;
    const unsigned input_ignored =
        read_field(controller, offsets::kControllerIgnoreInput, ignore_input) ? ignore_input : kInputIgnoredUnreadable;

    std::ostringstream out;
    out << "active"
        << "\nlocal_member=" << input.local_member << "\nsent=" << c.sent << "\napplied=" << c.applied
        << "\nleases=" << session.remote.entries.size() << "\nreceived_snapshots=" << c.received_snapshots
        << "\nsnap_corrections=" << c.snap_corrections << "\nticks=" << session.tick.ticks
        << "\nwrong_thread=" << session.tick.wrong_thread << "\ntest_sequence=" << c.test_sequence
        << "\ninput_calls=" << c.input_calls << "\nkey_presses=" << c.key_presses
        << "\nkey_releases=" << c.key_releases << "\nkey_handled=" << (laboratory.key_handled ? 1 : 0)
        << "\nheld_key=" << (laboratory.held_key != 0 ? laboratory.held_key : '-') << "\nclan=" << input.clan
        << "\ngameplayer=" << input.game_player << "\nlocal_actor=" << input.local_actor
        << "\ncontroller=" << controller << "\ninput_ignored=" << input_ignored << "\nposition=";
    triple(out, input.pose.location);
    // The position line above is still open here; the bot lines bring their own leading line
    // feeds, and so must the hands and carried children pieces streamed further down.
    out << input.bot_lines;
    out << "\nanimation_captures=" << c.animation_captures << "\nanimation_faults=" << c.animation_faults
        << "\nbone_captures=" << c.bone_captures << "\nbone_faults=" << c.bone_faults
        << "\nequipment_updates=" << c.equipment_updates << "\nsound_captures=" << c.sound_captures
        << "\nsound_applied=" << c.sound_applied << "\npresentation_faults=" << c.presentation_faults
        << "\npresentation_overflows=" << c.presentation_overflows << "\nretired_items=" << c.retired_items
        << "\nretired_actors=" << c.retired_actors << "\npresentation_detail=" << session.presentation.detail
        << "\nshared_sleep_requested=" << (session.world_clock.sleep_requested ? 1 : 0)
        << "\nshared_sleep_active=" << (session.world_clock.sleep_active ? 1 : 0)
        << "\nobserved_outsiders=" << c.observed_outsiders << "\nrecruits_confirmed=" << c.recruits_confirmed
        << hands_line(session, input.local_member)
        << "\nnameplates_drawn=" << c.nameplates_drawn << "\nmeteor_updates=" << c.meteor_updates
        << "\ncombat_started=" << c.combat_started << "\ncombat_health_updates=" << c.combat_health_updates
        << "\nanimal_snapshot=" << c.animal_snapshot << "\nanimal_states=" << c.animal_states
        << "\nanimal_replay=" << session.combat.animal_replay << "\ncombat_suppressed=" << c.combat_suppressed
        << "\ncombat_unresolved=" << c.combat_unresolved
        << carried_children_line(session, input.local_member)
        << "\nselection_position_applied=" << (selection.position_applied ? 1 : 0) << "\nselection_target=";
    triple(out, selection.target.location);
    // An empty visual text leaves out the whole line, so a reader sees a missing key and not an
    // empty value.
    if (const std::string visual = local_visual_text(session.local); !visual.empty()) out << "\nlocal_visual=" << visual;
    // The remote lines come last because their number varies with the entries.
    out << remote_status_lines(session, now_ns);
    return out.str();
}

// Here sent is a fixed 0, not the counter, and spectating=1 marks the form.
std::string spectator_status_text(const AdapterSession& session, std::uint32_t local_member, const ActorPose& pose) {
    const AdapterCounters& c = session.counters;
    std::ostringstream out;
    out << "active\nlocal_member=" << local_member << "\nspectating=1\nsent=0\nposition=";
    triple(out, pose.location);
    out << "\nhost_pose_sequence=" << c.host_pose_sequence << "\nhost_bone_updates=" << c.host_bone_updates
        << "\nbone_faults=" << c.bone_faults;
    return out.str();
}

}  // namespace tirramund::native
