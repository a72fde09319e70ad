#pragma once
// The bots' view of the game: a bot member's process object, life stage, follow byte, body, animation
// and hands (read from the clan roster of this cycle), the follow request, whether any other member
// follows the player, and the clan's pickup task on a listed resource.

#include <cstdint>
#include <optional>
#include <vector>

#include "native/bots/bot_members.hpp"
#include "native/bots/bot_pickup.hpp"
#include "native/players/clan_roster.hpp"
#include "native/game/game_calls.hpp"

namespace tirramund::native {

class GameBots final : public BotGame {
public:
    GameBots(const GameCalls& game, std::uintptr_t clan, const std::vector<RosterMember>& roster)
        : game_(game), clan_(clan), roster_(roster) {}

    std::optional<BotReading> read_bot(std::uint32_t member) const override;
    bool ask_to_follow(std::uintptr_t process) const override;
    std::uint8_t following(std::uintptr_t process) const override;

private:
    const GameCalls& game_;
    std::uintptr_t clan_;
    const std::vector<RosterMember>& roster_;
};

// The member object's follow byte of a process object; nullopt when it cannot be read.
std::optional<std::uint8_t> read_follow_byte(std::uintptr_t process);

// Whether a roster member that is neither a bot nor the local member follows the player (one whose
// follow byte cannot be read counts as following).
bool outsider_follows(const std::vector<RosterMember>& roster, const std::vector<std::uint32_t>& bots,
                      std::uint32_t local_member);

class GamePickup final : public PickupGame {
public:
    GamePickup(const GameCalls& game, std::uintptr_t clan, const Vec3f& body_location)
        : game_(game), clan_(clan), location_(body_location) {}

    bool start(std::uintptr_t target) const override;
    bool stop(std::uintptr_t target) const override;
    std::uintptr_t usable_target(const exchange::BotResource& resource) const override;

private:
    const GameCalls& game_;
    std::uintptr_t clan_;
    Vec3f location_;
};

}  // namespace tirramund::native
