#pragma once
// Recruitment: every module watches the outsiders of its clan roster. When one joins the clan in a
// client's game the client reports it (kind 5); the host confirms a report whose player's puppet
// stands within 1000 units of the recruit, converts the outsider with the game's recruitment function
// and publishes the confirmation (kind 6), as it does at once for its own recruits; a client converts
// the outsider when the confirmation arrives.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "exchange/clock_control.hpp"
#include "exchange/presentation_event.hpp"
#include "native/players/clan_roster.hpp"
#include "native/game/game_calls.hpp"
#include "native/recruitment/recruitment_state.hpp"

namespace tirramund::native {

inline constexpr std::uint8_t kOutsiderStatusLimit = 2;  // status bytes below this are outsiders
inline constexpr std::uint8_t kMemberStatus = 2;
// A report stands only while the reporting player's puppet is this close to the recruit.
inline constexpr float kRecruitmentReach = 1000.0f;

class RecruitmentGame {
public:
    virtual ~RecruitmentGame() = default;
    virtual bool read_identity(std::uintptr_t process, MemberIdentity& identity) const = 0;
    // The game's recruitment function on the outsider's process object; false when it faulted.
    virtual bool convert(std::uintptr_t process) const = 0;
    // The last known position of the member's puppet; nothing without a remote entry.
    virtual std::optional<Vec3f> puppet_position(std::uint32_t member) const = 0;
    // Where the member's character stands; nothing when it has none.
    virtual std::optional<Vec3f> character_location(std::uint32_t member) const = 0;
    // The presentation channel.
    virtual void publish(const exchange::PresentationEvent& event) = 0;
    virtual void log(const exchange::PresentationEvent& event, std::string_view status) = 0;
};

// One step with the role and the received kind 5 and 6 events copied under the status mutex.
// True when the roster changed (the caller reads it again). Throws "ERROR: live clan member process
// required" for a roster entry without a process object.
bool recruitment_step(RecruitmentState& state, RecruitmentGame& game, exchange::ClockMode role,
                      const std::vector<exchange::PresentationEvent>& events, const std::vector<RosterMember>& roster,
                      std::uint32_t local_member, bool spectator);

bool is_recruitment_event(const exchange::PresentationEvent& event);

}  // namespace tirramund::native
