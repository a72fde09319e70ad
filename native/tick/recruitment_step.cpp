/*
 * Connects the recruitment rules to the running session. recruitment_step copies the control mode
 * and the recruitment events under the mutex, wraps the session in GameRecruitment and passes both
 * to the rule function, which reaches the game and the event channel through that interface. The
 * counters are then refreshed from the resulting state.
 */
#include "native/tick/recruitment_step.hpp"

#include <mutex>

#include "native/game/actor_pose.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/layout/game_layout_combat.hpp"
#include "native/session/native_state.hpp"
#include "native/session/presentation_events.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// Lives on the stack for a single step and holds a reference to the session, so it must not
// outlive that session.
class GameRecruitment final : public RecruitmentGame {
public:
    explicit GameRecruitment(AdapterSession& session) : session_(session) {}

    bool read_identity(std::uintptr_t process, MemberIdentity& identity) const override {
        return read_member_identity(process, identity);
    }
    bool convert(std::uintptr_t process) const override { return convert_outsider(session_.game, process); }
    std::optional<Vec3f> puppet_position(std::uint32_t member) const override {
        const auto entry = session_.remote.entries.find(member);
        if (entry == session_.remote.entries.end()) return std::nullopt;
        // The received target is preferred to the actor's own location, because the puppet may
        // still be interpolating towards it. Before the first target the actor is read.
        if (entry->second.motion.has_target) return entry->second.motion.target.location;
        Vec3f location{};
        return read_actor_location(entry->second.actor, location) ? std::optional(location) : std::nullopt;
    }
    std::optional<Vec3f> character_location(std::uint32_t member) const override {
        std::uintptr_t character = 0;
        Vec3f location{};
        if (!session_.game.member_character(session_.start.clan, member, character) || character == 0 ||
            !read_actor_location(character, location)) {
            return std::nullopt;
        }
        return location;
    }
    void publish(const exchange::PresentationEvent& event) override { publish_event(session_, event); }
    void log(const exchange::PresentationEvent& event, std::string_view status) override { log_event(event, status); }

private:
    AdapterSession& session_;
};

}  // namespace

// The reads stop at the first failure, which can leave identity partly filled; use it only when
// the result is true.
bool read_member_identity(std::uintptr_t process, MemberIdentity& identity) {
    return read_field(process, offsets::kProcessMemberId, identity.member) &&
           read_field(process, offsets::kProcessGroupValue, identity.group_value) &&
           read_field(process, offsets::kProcessLifeStage, identity.life_stage) &&
           read_field(process, offsets::kProcessVariant, identity.second_demographic) &&
           read_field(process, offsets::kProcessAvailability, identity.status) &&
           read_field(process, offsets::kProcessThirdDemographic, identity.third_demographic);
}

bool convert_outsider(const GameCalls& game, std::uintptr_t process) {
    using Convert = platform::GameFunction<void, std::uintptr_t>;
    return platform::guarded_call(game_function_as<Convert>(game.image(), layout::GameFunctionId::recruitment_convert),
                                  process);
}

bool recruitment_step(AdapterSession& session, std::uint32_t local_member, const std::vector<RosterMember>& roster) {
    exchange::ClockMode role = exchange::ClockMode::none;
    std::vector<exchange::PresentationEvent> events;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        role = shared.clock_control.mode;
        // Filtering inside the lock keeps the copy small; the game work starts after the mutex is
        // released.
        for (const exchange::PresentationEvent& event : shared.received_presentation) {
            if (is_recruitment_event(event)) events.push_back(event);
        }
    }
    GameRecruitment game(session);
    RecruitmentState& state = session.recruitment;
    // The seven arguments select the overload that works on the RecruitmentGame interface, so this
    // is no recursion.
    const bool changed =
        recruitment_step(state, game, role, events, roster, local_member, session.start.spectator);
    // The counters are set to the present sizes, not added to, so repeated steps do not inflate
    // them.
    session.counters.observed_outsiders = state.observed_outsiders.size();
    session.counters.recruits_confirmed = state.confirmed.size();
    return changed;
}

}  // namespace tirramund::native
