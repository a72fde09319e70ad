#pragma once
// Member selection and body handover: the local game player takes over the assigned member's
// existing body, the adapter waits for the game to hand it over, puts it back where the member stood
// and verifies it settled; later losses of that body are reported (waiting_replacement, seat_lost).

#include <cstdint>
#include <optional>
#include <string>

#include "native/actor_pose.hpp"
#include "native/game_calls.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kSettleBeforeTeleportNs = 250'000'000;
inline constexpr std::int64_t kSettleAfterTeleportNs = 750'000'000;
inline constexpr std::int64_t kHandoverTimeoutNs = 30'000'000'000;
inline constexpr std::int64_t kSeatLostAfterNs = 1'000'000'000;
// A settled body stands within 100 units of where the member stood.
inline constexpr float kSettledSquaredDistance = 10'000.0f;
// Reference counts of a member reference the event may take one more of.
inline constexpr std::uint32_t kMaxMemberReferenceCount = 1'000'000;

struct PreviousBody {
    std::uint32_t member = 0;
    std::uintptr_t body = 0;
};

struct SelectionState {
    std::uint32_t assigned = 0;  // initially the start's member ID
    bool selected = false;
    bool ever_assigned = false;
    bool handover_pending = false;
    bool position_applied = false;
    ActorPose target;
    std::uint64_t target_mesh = 0;
    std::int64_t settle_deadline_ns = 0;
    std::int64_t handover_deadline_ns = 0;
    std::optional<std::int64_t> replacement_started_ns;
    std::optional<PreviousBody> previous;
};

// Game thread only.
SelectionState& selection_state();
void reset_selection_state(std::uint32_t start_member);

// Requests the game to switch the player to member (the export's body and the selection step's call).
// "OK" or throws the selection messages.
std::string select_member(const GameImage& image, std::uintptr_t clan, std::uint32_t member,
                          std::uintptr_t game_player);

enum class SelectionOutcome {
    end_tick,  // a "selecting" or "seat_lost" status was published; the tick returns
    active,    // the local member is played; the active cycle runs
};

// Tick step with the assigned member ID the worker read.
SelectionOutcome selection_step(const GameCalls& game, std::int64_t now_ns, std::uint32_t assigned);

// Active cycle, after the local pose was read: while a handover settles, publishes
// "selecting\nmember=<id>" and answers true (the tick returns); after the settle time verifies the
// position once and clears the pending handover.
bool settle_handover(std::int64_t now_ns, std::uint32_t member, const ActorPose& pose);

// Hands the previously played body back to its own controller, if one is recorded.
void hand_back_previous_body(const GameCalls& game, std::uintptr_t clan);
// Forgets it without handing it back (the world or clan changed).
void forget_previous_body();

}  // namespace tirramund::native
