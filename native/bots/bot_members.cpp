/*
 * Decides each listed bot's state for one cycle and writes it out as status lines. bot_member_step
 * rules out the local and the remote members first, reads the rest through BotGame and passes each
 * reading to follow_state, which sends the follow request. BotFollowRequests is the memory between
 * cycles that keeps a request from being repeated.
 */
#include "native/bots/bot_members.hpp"

#include <algorithm>
#include <sstream>

namespace tirramund::native {

std::string_view bot_state_word(BotMemberState state) {
    switch (state) {
    case BotMemberState::player: return "player";
    case BotMemberState::remote_player: return "remote_player";
    case BotMemberState::unavailable: return "unavailable";
    case BotMemberState::requested: return "requested";
    case BotMemberState::error: return "error";
    case BotMemberState::waiting: return "waiting";
    case BotMemberState::following: return "following";
    }
    // Reached only by a value that is none of the enumerators.
    return "unavailable";
}

namespace {

BotMemberState follow_state(BotFollowRequests& requests, const BotGame& game, std::uint32_t member,
                      const BotReading& bot) {
    if (bot.following != 0) return BotMemberState::following;
    // The request counts only for the process object it was sent to. If member 7 was asked under
    // one process and now has another, the comparison fails and it is asked again.
    if (const auto sent = requests.sent.find(member); sent != requests.sent.end() && sent->second == bot.process) {
        return BotMemberState::waiting;
    }
    // Recorded before the call, so a request that faults is not repeated in the next cycle: the
    // bot shows error once and then waiting.
    requests.sent[member] = bot.process;
    const bool completed = game.ask_to_follow(bot.process);
    // The byte read back outranks the call's result, so a bot that now follows is reported as
    // following even if the call faulted.
    if (game.following(bot.process) != 0) return BotMemberState::following;
    return completed ? BotMemberState::requested : BotMemberState::error;
}

}  // namespace

BotMemberReport bot_member_step(BotFollowRequests& requests, const BotGame& game, const std::vector<std::uint32_t>& bots,
                                std::uint32_t local_member, const std::set<std::uint32_t>& remote_members) {
    // A bot taken off the list and listed again later is asked anew, because its entry is gone.
    std::erase_if(requests.sent, [&](const auto& entry) {
        return std::find(bots.begin(), bots.end(), entry.first) == bots.end();
    });
    BotMemberReport report;
    std::ostringstream out;
    for (const std::uint32_t member : bots) {
        BotMemberState state = BotMemberState::unavailable;
        if (member == local_member) {
            state = BotMemberState::player;
        } else if (remote_members.contains(member)) {
            state = BotMemberState::remote_player;
        } else if (const std::optional<BotReading> bot = game.read_bot(member)) {
            state = follow_state(requests, game, member, *bot);
            out << "\nbot_position_" << member << '=' << bot->location[0] << ',' << bot->location[1] << ','
                << bot->location[2];
            if (bot->animation) out << "\nbot_animation_" << member << '=' << unsigned{*bot->animation};
            if (bot->hands) {
                const auto& hands = *bot->hands;
                out << "\nbot_hands_" << member << '=' << hands[0] << ',' << hands[1];
                // Hands that could not be read do not count as free, and neither do those of a bot
                // that was only just asked and does not follow yet.
                if (state == BotMemberState::following && (hands[0] == 0 || hands[1] == 0)) report.free_hand = true;
            }
        }
        out << "\nbot_" << member << '=' << bot_state_word(state);
    }
    report.lines = out.str();
    return report;
}

bool exclusive_group(bool bots_listed, bool remote_players_present, bool outsider_follows) {
    return bots_listed && !remote_players_present && !outsider_follows;
}

}  // namespace tirramund::native
