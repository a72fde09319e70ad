// The bots' rules against a scripted clan: each bot's state and lines and when it is asked to follow;
// the gathering task's 10 s run, 30 s rest and round-robin resources, driven by the test's clock.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "native/bots/bot_members.hpp"
#include "native/bots/bot_pickup.hpp"

namespace {

namespace native = tirramund::native;
using tirramund::exchange::BotResource;

// Drives bot_member_step and pickup_step against two scripted games and compares the report text,
// the task text and the recorded calls. The member tests answer each step from a map of bots, the
// pickup tests from a set of usable resources. The fixtures keep the follow requests and the
// pickup task between steps, so the steps of a test build on each other and their order matters.
// Time reaches the pickup rules only as an argument, so nothing here sleeps.
constexpr std::int64_t kSecond = 1'000'000'000;
// Stands in the bot list of the first test without an entry in ScriptedClan::bots, and is still
// expected as "player", not as "unavailable".
constexpr std::uint32_t kLocal = 11;

struct ScriptedBot {
    native::BotReading reading;
    // Takes effect inside ask_to_follow, so the step that asks can already report "following".
    bool obeys = false;   // starts following when asked
    bool faults = false;  // the request faults
};

struct ScriptedClan : native::BotGame {
    std::map<std::uint32_t, ScriptedBot> bots;  // absent: unavailable
    // Processes in the order they were asked, failed requests included. Mutable because the
    // interface's methods are const.
    mutable std::vector<std::uintptr_t> asked;

    // Finds the bot by its process object, as the requests carry no member id. The const_cast lets
    // the const ask_to_follow change the bot it finds; nullptr means that no bot has this process.
    ScriptedBot* by_process(std::uintptr_t process) const {
        for (auto& [id, bot] : const_cast<ScriptedClan*>(this)->bots) {
            if (bot.reading.process == process) return &bot;
        }
        return nullptr;
    }
    std::optional<native::BotReading> read_bot(std::uint32_t member) const override {
        const auto found = bots.find(member);
        if (found == bots.end()) return std::nullopt;
        return found->second.reading;
    }
    bool ask_to_follow(std::uintptr_t process) const override {
        // Recorded before the outcome is decided, so a faulting request counts as asked too.
        asked.push_back(process);
        ScriptedBot* bot = by_process(process);
        if (bot == nullptr || bot->faults) return false;
        // A bot that does not obey still gets true: the request went through, but following stays
        // 0.
        if (bot->obeys) bot->reading.following = 1;
        return true;
    }
    std::uint8_t following(std::uintptr_t process) const override {
        const ScriptedBot* bot = by_process(process);
        return bot == nullptr ? 0 : bot->reading.following;
    }
};

// Animation and hands stay unset, so a report on such a bot has only its position and state lines.
ScriptedBot bot(std::uintptr_t process, std::uint8_t following = 0) {
    ScriptedBot b;
    b.reading.process = process;
    b.reading.following = following;
    b.reading.location = {100, 200, 50};
    return b;
}

// The value of the "key=" line of a report; "absent" when there is none.
std::string line(const std::string& lines, const std::string& key) {
    // The added newline ends the last line too, so the search for the value's end finds one.
    const std::string text = lines + "\n";
    const auto at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "absent";
    // Skips the newline, the key and the equals sign. For "\nbot_20=waiting" and key "bot_20", at
    // is 0 and from is 8, and the 7 characters up to the added newline are the value.
    const auto from = at + key.size() + 2;
    return text.substr(from, text.find('\n', from) - from);
}

class BotMemberTest : public ::testing::Test {
protected:
    native::BotMemberReport step(std::vector<std::uint32_t> bots, std::set<std::uint32_t> remote = {}) {
        return native::bot_member_step(requests_, clan_, bots, kLocal, remote);
    }
    // Remembers between steps who was asked; with a fresh object in each step every bot that does
    // not follow would be asked again.
    native::BotFollowRequests requests_;
    ScriptedClan clan_;
};

TEST_F(BotMemberTest, EachBotsStateInListOrder) {
    clan_.bots[20] = bot(0x200, 1);
    clan_.bots[21] = bot(0x210);
    clan_.bots[21].obeys = true;
    clan_.bots[22] = bot(0x220);
    clan_.bots[22].faults = true;
    const auto report = step({kLocal, 12, 19, 20, 21, 22}, {12});
    EXPECT_EQ(report.lines,
              "\nbot_11=player\nbot_12=remote_player\nbot_19=unavailable"
              "\nbot_position_20=100,200,50\nbot_20=following"
              "\nbot_position_21=100,200,50\nbot_21=following"
              "\nbot_position_22=100,200,50\nbot_22=error");
    EXPECT_EQ(clan_.asked, (std::vector<std::uintptr_t>{0x210, 0x220})) << "a following bot is never asked";
}

TEST_F(BotMemberTest, BotIgnoringTheRequestIsAskedOncePerProcessObject) {
    clan_.bots[20] = bot(0x200);
    // The step that asks says "requested"; later ones say "waiting" as long as the process is the
    // same and following stays 0.
    EXPECT_EQ(line(step({20}).lines, "bot_20"), "requested");
    EXPECT_EQ(line(step({20}).lines, "bot_20"), "waiting");
    EXPECT_EQ(line(step({20}).lines, "bot_20"), "waiting");
    EXPECT_EQ(clan_.asked.size(), 1u);

    clan_.bots[20].reading.process = 0x300;  // the member was loaded anew
    EXPECT_EQ(line(step({20}).lines, "bot_20"), "requested");
    EXPECT_EQ(clan_.asked.size(), 2u);

    // The process stays 0x300 here, so only the empty bot list can explain the new request that
    // follows.
    step({});  // no longer a bot: its request is forgotten
    EXPECT_EQ(line(step({20}).lines, "bot_20"), "requested");
    EXPECT_EQ(clan_.asked.size(), 3u);
}

TEST_F(BotMemberTest, AnimationAndHandsLinesAndTheFreeHand) {
    clan_.bots[20] = bot(0x200, 1);
    clan_.bots[20].reading.animation = 3;
    clan_.bots[20].reading.hands = std::array<std::uintptr_t, 2>{0x5000, 0x6000};
    auto report = step({20});
    EXPECT_EQ(line(report.lines, "bot_animation_20"), "3");
    // The report writes the hands in decimal: 0x5000 and 0x6000 appear as 20480,24576.
    EXPECT_EQ(line(report.lines, "bot_hands_20"), std::to_string(0x5000) + "," + std::to_string(0x6000));
    EXPECT_FALSE(report.free_hand) << "both hands hold something";

    // A 0 marks an empty hand; one is enough for free_hand.
    clan_.bots[20].reading.hands = std::array<std::uintptr_t, 2>{0x5000, 0};
    EXPECT_TRUE(step({20}).free_hand);

    clan_.bots[20].reading.following = 0;  // an empty hand of a bot that does not follow does not count
    EXPECT_FALSE(step({20}).free_hand);

    // An unset reading leaves its line out instead of writing an empty value.
    clan_.bots[20].reading.hands.reset();
    clan_.bots[20].reading.animation.reset();
    report = step({20});
    EXPECT_EQ(line(report.lines, "bot_hands_20"), "absent");
    EXPECT_EQ(line(report.lines, "bot_animation_20"), "absent");
}

// A clan whose pickup task can be started and stopped.
struct ScriptedPickup : native::PickupGame {
    std::set<std::uintptr_t> usable;  // resource objects that are usable; their target is object + 1
    bool start_faults = false;
    bool stop_faults = false;
    mutable std::vector<std::string> calls;

    bool start(std::uintptr_t target) const override {
        calls.push_back("start " + std::to_string(target));
        return !start_faults;
    }
    bool stop(std::uintptr_t target) const override {
        calls.push_back("stop " + std::to_string(target));
        return !stop_faults;
    }
    // 0 means that there is no usable target. The + 1 keeps target and object id apart, so "start
    // 101" proves that the target was passed on and not the id 100.
    std::uintptr_t usable_target(const BotResource& resource) const override {
        return usable.contains(resource.object_id) ? resource.object_id + 1 : 0;
    }
};

class BotPickupTest : public ::testing::Test {
protected:
    void step(std::int64_t at_seconds, bool exclusive = true, bool free_hand = true) {
        native::pickup_step(task_, game_, {true, exclusive, free_hand}, resources_, start_ + at_seconds * kSecond);
    }
    // Not zero, so a rule that confused a point in time with a duration would show.
    std::int64_t start_ = 500 * kSecond;
    // Reads start_, which therefore has to be declared before it.
    native::BotPickupTask task_{.cooldown_deadline_ns = start_ + native::kBotStartCooldownNs};
    ScriptedPickup game_;
    std::vector<BotResource> resources_ = {{"wood", 100, 7}, {"stone", 200, 7}};
};

TEST_F(BotPickupTest, PickupsRunTenSecondsRestThirtyAndAlternateResources) {
    game_.usable = {100, 200};
    EXPECT_EQ(native::bot_task_lines(task_), "\nbot_capabilities=gather_v1\nbot_task=waiting");
    step(7);
    EXPECT_TRUE(game_.calls.empty()) << "the first task waits 8 s after the start";
    // Each limit is tested one second before and exactly on it: 7 and 8, 17 and 18, 47 and 48.
    // Reaching the limit is enough.
    step(8);
    EXPECT_EQ(task_.text, "pickup:wood");
    step(17);
    EXPECT_EQ(task_.text, "pickup:wood") << "kept below 10 s";
    step(18);
    EXPECT_EQ(task_.text, "cooldown");
    step(47);
    EXPECT_EQ(task_.text, "cooldown") << "rests 30 s";
    step(48);
    EXPECT_EQ(task_.text, "pickup:stone");
    step(58);
    // The second run ended at 58, so 58 + 30 = 88 is the first moment for the next, and after
    // stone the turn comes back to wood.
    step(88);
    EXPECT_EQ(task_.text, "pickup:wood");
    EXPECT_EQ(game_.calls, (std::vector<std::string>{"start 101", "stop 101", "start 201", "stop 201", "start 101"}));
}

TEST_F(BotPickupTest, GroupNoLongerExclusiveStopsThePickupAndWaits) {
    game_.usable = {100, 200};
    step(8);
    step(9, false);
    EXPECT_EQ(task_.text, "waiting_exclusive_group");
    EXPECT_EQ(game_.calls, (std::vector<std::string>{"start 101", "stop 101"}));
    // Well past any 30 s rest counted from the stop at 9, so it is the group that holds the pickup
    // back.
    step(60, false);
    EXPECT_EQ(game_.calls.size(), 2u) << "no pickup starts while a remote player is present";
    step(61, true, false);
    EXPECT_EQ(game_.calls.size(), 2u) << "nor without a free hand";
}

TEST_F(BotPickupTest, UnusableResourceRestsThirtySecondsAndTheNextIsTried) {
    game_.usable = {200};
    // Wood has the first turn and is unusable. Stone is not tried in the same step but after the
    // rest, at 8 + 30 = 38.
    step(8);
    EXPECT_EQ(task_.text, "resource_unavailable");
    step(37);
    EXPECT_TRUE(game_.calls.empty());
    step(38);
    EXPECT_EQ(task_.text, "pickup:stone");
}

TEST_F(BotPickupTest, FaultsOfTheGameEndTheRunWithTheirMessages) {
    // The message a step raised, or "none".
    const auto raised = [this](std::int64_t at_seconds) -> std::string {
        try {
            step(at_seconds);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "none";
    };
    game_.usable = {100, 200};
    game_.start_faults = true;
    EXPECT_EQ(raised(8), "ERROR: bot pickup dispatch failed");
    game_.start_faults = false;
    // A failed start brings no 30 s rest: one second later the pickup starts.
    EXPECT_EQ(raised(9), "none");
    ASSERT_TRUE(task_.active);
    game_.stop_faults = true;
    // The run began at 9, not at 8, so its 10 s are over at 19 and the stop is due.
    EXPECT_EQ(raised(19), "ERROR: bot pickup stop failed");
}

TEST_F(BotPickupTest, EndOfTheSessionStopsARunningPickup) {
    EXPECT_TRUE(native::stop_pickup_at_end(task_, game_));
    EXPECT_TRUE(game_.calls.empty()) << "nothing to stop";
    game_.usable = {100};
    step(8);
    game_.stop_faults = true;
    // At the end of the session a failed stop is reported by the return value, not by an
    // exception, and the task is inactive all the same.
    EXPECT_FALSE(native::stop_pickup_at_end(task_, game_));
    EXPECT_FALSE(task_.active);
    EXPECT_EQ(game_.calls.back(), "stop 101");
}

}  // namespace
