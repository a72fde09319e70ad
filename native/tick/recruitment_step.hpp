#pragma once
// Recruitment in the running session (recruitment.hpp): the role and the received kind 5 and 6
// events copied under the status mutex, the roster's identities read from the member process
// objects, conversion through the game's recruitment function, events through the presentation
// channel. observed_outsiders and recruits_confirmed follow the state.

#include <cstdint>
#include <vector>

#include "native/session/adapter_session.hpp"
#include "native/players/clan_roster.hpp"
#include "native/recruitment/recruitment.hpp"

namespace tirramund::native {

// The identity fields of a member process object; false when any is unreadable.
bool read_member_identity(std::uintptr_t process, MemberIdentity& identity);

// The game's recruitment function on the process object; false when the call faulted.
bool convert_outsider(const GameCalls& game, std::uintptr_t process);

// Every 500 ms in the active cycle. True when the roster changed.
bool recruitment_step(AdapterSession& session, std::uint32_t local_member, const std::vector<RosterMember>& roster);

}  // namespace tirramund::native
