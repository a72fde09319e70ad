#pragma once
// The bot members of the clan in the local game: the state of each (played, remote, unavailable, or
// how it answers the request to follow the local player) with its position, animation and hands as
// status lines, and whether the local player's group is the bots alone. Each bot is asked to follow
// once per member process object. The game is reached through BotGame.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "native/bots/bot_state.hpp"
#include "native/game/game_calls.hpp"

namespace tirramund::native {

enum class BotMemberState : std::uint8_t { player, remote_player, unavailable, requested, error, waiting, following };

std::string_view bot_state_word(BotMemberState state);

// The animation state byte is reported only up to this value.
inline constexpr std::uint8_t kMaxBotAnimationState = 4;

// What the game shows of a bot whose process object, life stage, follow byte and body location
// could all be read.
struct BotReading {
    std::uintptr_t process = 0;
    std::uint8_t following = 0;  // the member object's follow byte
    Vec3f location{};
    std::optional<std::uint8_t> animation;                  // when readable and at most 4
    std::optional<std::array<std::uintptr_t, 2>> hands;     // items in hand slots 0 and 1, 0 when empty
};

class BotGame {
public:
    virtual ~BotGame() = default;
    // nullopt when the member is not in the roster, is no adult or elder, or a field cannot be read.
    virtual std::optional<BotReading> read_bot(std::uint32_t member) const = 0;
    // Asks the member to follow the player; false when the game faulted.
    virtual bool ask_to_follow(std::uintptr_t process) const = 0;
    // The follow byte read again; 0 when unreadable.
    virtual std::uint8_t following(std::uintptr_t process) const = 0;
};

struct BotMemberReport {
    std::string lines;       // every bot's status lines, each beginning with a line feed
    bool free_hand = false;  // a following bot has an empty hand
};

// Forgets requests of members no longer listed, then decides each listed bot's state in list order,
// asking those that do not follow yet. remote_members: members with a remote entry or a pose record
// of this cycle.
BotMemberReport bot_member_step(BotFollowRequests& requests, const BotGame& game, const std::vector<std::uint32_t>& bots,
                                std::uint32_t local_member, const std::set<std::uint32_t>& remote_members);

// The local player's group is the bots alone: bots are listed, no remote player showed up this
// cycle, and no clan member outside the list (other than the local one) follows the player.
bool exclusive_group(bool bots_listed, bool remote_players_present, bool outsider_follows);

}  // namespace tirramund::native
