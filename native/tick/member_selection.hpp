#pragma once
// Member selection and body handover: the local game player takes over the assigned member's
// existing body, the adapter waits for the game to hand it over, puts it back where the member stood
// and verifies it settled; later losses of that body are reported (waiting_replacement, seat_lost).

#include <cstdint>
#include <string>

#include "native/game/actor_pose.hpp"
#include "native/session/adapter_session.hpp"
#include "native/game/game_calls.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kSettleBeforeTeleportNs = 250'000'000;
inline constexpr std::int64_t kSettleAfterTeleportNs = 750'000'000;
inline constexpr std::int64_t kHandoverTimeoutNs = 30'000'000'000;
inline constexpr std::int64_t kSeatLostAfterNs = 1'000'000'000;
// A settled body stands within 100 units of where the member stood.
inline constexpr float kSettledSquaredDistance = 10'000.0f;
// Reference counts of a member reference the event may take one more of.
inline constexpr std::uint32_t kMaxMemberReferenceCount = 1'000'000;

// Requests the game to switch the player to member (the export's body and the selection step's call).
// "OK" or throws the selection messages.
std::string select_member(const GameImage& image, std::uintptr_t clan, std::uint32_t member,
                          std::uintptr_t game_player);

enum class SelectionOutcome {
    end_tick,  // a "selecting" or "seat_lost" status was published; the tick returns
    active,    // the local member is played; the active cycle runs
};

// Tick step with the assigned member ID the worker read.
SelectionOutcome selection_step(AdapterSession& session, std::int64_t now_ns, std::uint32_t assigned);

// Active cycle, after the local pose was read: while a handover settles, publishes
// "selecting\nmember=<id>" and answers true (the tick returns); after the settle time verifies the
// position once and clears the pending handover.
bool settle_handover(AdapterSession& session, std::int64_t now_ns, std::uint32_t member, const ActorPose& pose);

// Hands the previously played body back to its own controller, if one is recorded.
void hand_back_previous_body(AdapterSession& session);
// Forgets it without handing it back (the world or clan changed).
void forget_previous_body(AdapterSession& session);

}  // namespace tirramund::native
