/*
 * Compares the clan roster with what earlier steps saw and with received events, so that a recruit
 * who joins in one game joins in the others. recruitment_step walks the roster: it remembers each
 * outsider's identity, lets take_events apply matching events, then looks for remembered outsiders
 * who have become members. RecruitmentState carries this memory between steps. Its confirmed set
 * keeps a recruit from being handled twice and a conversion made from an event from being
 * announced as a local recruitment.
 */
#include "native/recruitment/recruitment.hpp"

#include <stdexcept>
#include <string>

#include "native/game/actor_pose.hpp"
#include "native/presentation/presentation_log.hpp"

namespace tirramund::native {
namespace {

using exchange::ClockMode;
using exchange::PresentationEvent;
using exchange::PresentationKind;

bool is_outsider(const MemberIdentity& identity) { return identity.status < kOutsiderStatusLimit; }

// The event names this roster member: same recruit, group, life stage and second byte, and, while
// it is still an outsider, the same third byte (joining may change it).
bool names(const exchange::Recruitment& recruitment, const MemberIdentity& identity) {
    return recruitment.recruit == identity.member && recruitment.group_value == identity.group_value &&
           recruitment.life_stage == identity.life_stage &&
           recruitment.second_demographic == identity.second_demographic &&
           (!is_outsider(identity) || recruitment.third_demographic == identity.third_demographic);
}

// The third byte is left out because joining may change it, and the member id because the
// observation was looked up by it.
bool same_outsider(const MemberIdentity& observed, const MemberIdentity& member) {
    return observed.group_value == member.group_value && observed.life_stage == member.life_stage &&
           observed.second_demographic == member.second_demographic;
}

// An unknown position on either side refuses the report for this step only, as nothing is
// recorded. Squares are compared: 600 and 800 units apart on two axes give 1000000, exactly the
// limit, and the report stands.
bool report_stands(const RecruitmentGame& game, const PresentationEvent& report) {
    const std::optional<Vec3f> puppet = game.puppet_position(report.member);
    const std::optional<Vec3f> recruit = game.character_location(report.recruitment.recruit);
    return puppet && recruit && squared_distance(*puppet, *recruit) <= kRecruitmentReach * kRecruitmentReach;
}

PresentationEvent recruitment_event(PresentationKind kind, const exchange::Recruitment& recruitment) {
    PresentationEvent event;
    event.kind = kind;
    event.recruitment = recruitment;
    return event;
}

enum class Taken { no, kept, converted };

// Steps 2.2: the events naming this entry. converted: the step ends with a changed roster.
bool take_events(RecruitmentState& state, RecruitmentGame& game, ClockMode role,
                 const std::vector<PresentationEvent>& events, const RosterMember& entry, MemberIdentity& identity) {
    for (const PresentationEvent& event : events) {
        if (!names(event.recruitment, identity) || state.confirmed.contains(event.recruitment.recruit)) continue;
        const bool report = event.kind == PresentationKind::recruitment_report;
        // The host acts on reports alone, a client on confirmations alone; with any other pairing
        // the event is ignored.
        const bool taken = (role == ClockMode::host && report && report_stands(game, event)) ||
                           (role == ClockMode::client && event.kind == PresentationKind::recruitment_confirmation);
        if (!taken) continue;
        bool converted = false;
        if (is_outsider(identity)) {
            // After a fault the recruit is not marked as confirmed, so another event or a later
            // step can try again.
            if (!game.convert(entry.process)) continue;
            converted = true;
            // Still an outsider: taken again in a later step while the event is still received.
            if (!game.read_identity(entry.process, identity) || identity.status != kMemberStatus) return true;
        }
        // Reached after a conversion that reads back as a member, or with no conversion when the
        // recruit has already joined here, as on the client that sent the report.
        state.confirmed.insert(event.recruitment.recruit);
        if (role == ClockMode::host && report) {
            game.publish(recruitment_event(PresentationKind::recruitment_confirmation, event.recruitment));
        }
        game.log(event, presentation_words::kRecruitmentConfirmed);
        if (converted) return true;
    }
    return false;
}

}  // namespace

bool is_recruitment_event(const PresentationEvent& event) {
    return event.kind == PresentationKind::recruitment_report ||
           event.kind == PresentationKind::recruitment_confirmation;
}

bool recruitment_step(RecruitmentState& state, RecruitmentGame& game, ClockMode role,
                      const std::vector<PresentationEvent>& events, const std::vector<RosterMember>& roster,
                      std::uint32_t local_member, bool spectator) {
    if (role == ClockMode::none) return false;
    for (const RosterMember& entry : roster) {
        // Checked before the skips below, so an unusable entry or the local member throws too when
        // its process is 0.
        if (entry.process == 0) throw std::runtime_error(std::string(kLiveMemberProcessRequired));
        if (!entry.usable || entry.id == local_member) continue;
        MemberIdentity identity;
        if (!game.read_identity(entry.process, identity)) continue;
        // Stored before any event is taken, because the outsider's values may be gone once it has
        // been converted.
        if (is_outsider(identity)) state.observed_outsiders[identity.member] = identity;
        if (take_events(state, game, role, events, entry, identity)) return true;
        if (identity.status != kMemberStatus) continue;
        const auto observed = state.observed_outsiders.find(identity.member);
        if (observed == state.observed_outsiders.end() || !same_outsider(observed->second, identity)) continue;
        // The outsider joined the clan in this game.
        if (!spectator && !state.confirmed.contains(identity.member)) {
            const MemberIdentity& was = observed->second;
            // Filled from the identity seen before joining: a game where the recruit is still an
            // outsider compares the third byte too, and the value after joining might not match.
            exchange::Recruitment recruitment{was.member, was.group_value, local_member,
                                              was.life_stage, was.second_demographic, was.third_demographic};
            if (role == ClockMode::host) {
                // Only the host confirms by itself. A client leaves the set alone until the host's
                // confirmation comes back through take_events.
                state.confirmed.insert(identity.member);
                game.publish(recruitment_event(PresentationKind::recruitment_confirmation, recruitment));
            } else {
                game.publish(recruitment_event(PresentationKind::recruitment_report, recruitment));
            }
        }
        // Forgetting the observation makes one joining count once. Spectators and already
        // confirmed recruits pass here without publishing, so nothing is announced for them in
        // later steps either.
        state.observed_outsiders.erase(observed);
    }
    return false;
}

}  // namespace tirramund::native
