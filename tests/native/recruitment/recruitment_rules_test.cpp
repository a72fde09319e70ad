// Recruitment's rules against a scripted roster: outsiders observed, a client's report and the
// host's confirmation within 1000 units of the reporting player's puppet, the host's own
// recruitment converted on the client, and the third byte that may change on joining.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "native/presentation/presentation_log.hpp"
#include "native/recruitment/recruitment.hpp"

namespace {

namespace native = tirramund::native;
using tirramund::exchange::ClockMode;
using tirramund::exchange::PresentationEvent;
using tirramund::exchange::PresentationKind;

// Drives the recruitment step one call at a time against a scripted game, as host and as client,
// and checks what it converts, publishes, logs and keeps in its state. Most cases first run a step
// while the recruit is still an outsider, then change its identity or hand in an event, then step
// again. The state object carries observed outsiders and confirmed recruits between steps, so the
// order of the calls matters. Event lists do not carry over: a test passes the same event again to
// show a retry or a duplicate.
constexpr std::uint32_t kLocal = 1;
constexpr std::uint32_t kRecruit = 40;
constexpr std::uint32_t kReporter = 2;  // the client's member, a puppet in the host's game

// Stands in for the running game: tests edit the maps and flags to set what the step can see, and
// the three vectors record what it did in return.
struct ScriptedRoster : native::RecruitmentGame {
    std::map<std::uintptr_t, native::MemberIdentity> identities;  // process -> identity
    std::map<std::uint32_t, native::Vec3f> puppets;
    std::map<std::uint32_t, native::Vec3f> characters;
    bool conversion_works = true;
    bool conversion_faults = false;
    std::vector<std::uintptr_t> converted;
    std::vector<PresentationEvent> published;
    std::vector<std::string> logged;

    bool read_identity(std::uintptr_t process, native::MemberIdentity& identity) const override {
        const auto found = identities.find(process);
        if (found == identities.end()) return false;
        identity = found->second;
        return true;
    }
    // Two different failures can be scripted. With conversion_faults the call returns false and
    // leaves no record. With conversion_works off it returns true and is recorded, but the status
    // stays as it was, so the return value alone does not prove that the recruit joined.
    bool convert(std::uintptr_t process) const override {
        // The interface makes convert const, yet the script has to record the call and change the
        // identity; the cast holds because the rosters in these tests are non-const objects.
        auto& self = const_cast<ScriptedRoster&>(*this);
        if (conversion_faults) return false;
        self.converted.push_back(process);
        if (conversion_works) self.identities[process].status = native::kMemberStatus;
        return true;
    }
    std::optional<native::Vec3f> puppet_position(std::uint32_t member) const override {
        const auto found = puppets.find(member);
        return found == puppets.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<native::Vec3f> character_location(std::uint32_t member) const override {
        const auto found = characters.find(member);
        return found == characters.end() ? std::nullopt : std::optional(found->second);
    }
    void publish(const PresentationEvent& event) override { published.push_back(event); }
    void log(const PresentationEvent& event, std::string_view status) override {
        logged.push_back(std::to_string(event.recruitment.recruit) + " " + std::string(status));
    }
};

constexpr std::uintptr_t kRecruitProcess = 0x4000;

// The two other addresses are derived from the process so that they differ per entry: process
// 0x4000 gives 0x4100 and 0x4200.
native::RosterMember entry(std::uint32_t id, std::uintptr_t process) {
    return {0x100 + process, process, 0x200 + process, id, true};
}

struct Recruitment : ::testing::Test {
    ScriptedRoster game;
    native::RecruitmentState state;
    // The recruit is listed from the start, so being an outsider depends on the status in its
    // identity and not on being absent from the roster.
    std::vector<native::RosterMember> roster = {entry(kLocal, 0x1000), entry(kRecruit, kRecruitProcess)};

    void SetUp() override {
        game.identities[0x1000] = {kLocal, 9, 2, 1, 2, 0};
        game.identities[kRecruitProcess] = {kRecruit, 77, 2, 1, 0, 5};
        // Distances in the host test are measured from here along x alone.
        game.characters[kRecruit] = {1000, 0, 0};
    }
    // In these tests the result is true when a convert call returned true, even if the status did
    // not change; publishing or recording alone gives false.
    bool step(ClockMode role, const std::vector<PresentationEvent>& events = {}, bool spectator = false) {
        return native::recruitment_step(state, game, role, events, roster, kLocal, spectator);
    }
    // The game itself takes the recruit in: the identity changes without convert, so the converted
    // list stays empty.
    void joins(std::uint8_t third) {
        game.identities[kRecruitProcess].status = native::kMemberStatus;
        game.identities[kRecruitProcess].third_demographic = third;
    }
};

// The defaults match the identity from SetUp, third byte 5 included, so an event fits the outsider
// unless a test passes another third byte.
PresentationEvent recruitment(PresentationKind kind, std::uint32_t sender, std::uint32_t player,
                              std::uint8_t third = 5) {
    PresentationEvent event;
    event.sequence = 500;
    event.member = sender;
    event.kind = kind;
    event.recruitment = {kRecruit, 77, player, 2, 1, third};
    return event;
}

TEST_F(Recruitment, ClientReportsItsRecruitOnceEvenWhenTheThirdByteChanged) {
    EXPECT_FALSE(step(ClockMode::none));
    EXPECT_TRUE(state.observed_outsiders.empty());
    // This step has to come before joins(): the report is built from what was observed while the
    // recruit was still an outsider.
    EXPECT_FALSE(step(ClockMode::client));
    ASSERT_TRUE(state.observed_outsiders.contains(kRecruit));
    // The third byte goes from 5 to 9, yet the report below must still carry the observed 5.
    joins(9);
    EXPECT_FALSE(step(ClockMode::client));
    ASSERT_EQ(game.published.size(), 1u);
    EXPECT_EQ(game.published[0].kind, PresentationKind::recruitment_report);
    EXPECT_EQ(game.published[0].recruitment,
              (tirramund::exchange::Recruitment{kRecruit, 77, kLocal, 2, 1, 5}));  // as it was observed
    EXPECT_TRUE(state.observed_outsiders.empty());
    step(ClockMode::client);
    EXPECT_EQ(game.published.size(), 1u);
    // The host's confirmation is only recorded: the recruit already is a member here.
    EXPECT_FALSE(step(ClockMode::client, {recruitment(PresentationKind::recruitment_confirmation, 1, kLocal)}));
    EXPECT_TRUE(state.confirmed.contains(kRecruit));
    EXPECT_TRUE(game.converted.empty());
    EXPECT_EQ(game.logged, std::vector<std::string>{"40 вступление подтверждено"});
}

TEST_F(Recruitment, HostConfirmsAReportOnlyNearTheReportersPuppet) {
    const auto report = recruitment(PresentationKind::recruitment_report, kReporter, kReporter);
    step(ClockMode::host, {report});  // no puppet yet: the report waits
    // 2001 - 1000 = 1001, one unit too far.
    game.puppets[kReporter] = {2001, 0, 0};
    step(ClockMode::host, {report});  // 1001 units away
    EXPECT_TRUE(game.converted.empty());
    EXPECT_TRUE(game.published.empty());
    // Exactly 1000 units still counts as near, so the limit is inclusive.
    game.puppets[kReporter] = {2000, 0, 0};
    EXPECT_TRUE(step(ClockMode::host, {report}));
    EXPECT_EQ(game.converted, std::vector<std::uintptr_t>{kRecruitProcess});
    ASSERT_EQ(game.published.size(), 1u);
    EXPECT_EQ(game.published[0].kind, PresentationKind::recruitment_confirmation);
    // The confirmation repeats the report's record, so its player is still the reporter, 2, and
    // not the host's member.
    EXPECT_EQ(game.published[0].recruitment, report.recruitment);
    // A second report changes nothing, and the joined member is not published as the host's own.
    EXPECT_FALSE(step(ClockMode::host, {report}));
    EXPECT_EQ(game.converted.size(), 1u);
    EXPECT_EQ(game.published.size(), 1u);
    EXPECT_TRUE(state.observed_outsiders.empty());
    EXPECT_EQ(state.confirmed.size(), 1u);
}

TEST_F(Recruitment, HostsOwnRecruitIsConvertedOnTheClient) {
    // Host side: its own recruit is confirmed and published at once.
    step(ClockMode::host);
    joins(5);
    step(ClockMode::host);
    ASSERT_EQ(game.published.size(), 1u);
    EXPECT_EQ(game.published[0].kind, PresentationKind::recruitment_confirmation);
    EXPECT_TRUE(state.confirmed.contains(kRecruit));
    // Client side: converted on receipt; a kind 5 from anyone is ignored.
    ScriptedRoster client;
    // The client's roster has no puppets and no character locations, so the conversion below shows
    // that a client applies the host's confirmation without a distance check.
    client.identities = {{0x1000, {kLocal, 9, 2, 1, 2, 0}}, {kRecruitProcess, {kRecruit, 77, 2, 1, 0, 5}}};
    native::RecruitmentState client_state;
    const auto confirmation = recruitment(PresentationKind::recruitment_confirmation, 1, 1);
    const auto report = recruitment(PresentationKind::recruitment_report, 3, 3);
    EXPECT_FALSE(native::recruitment_step(client_state, client, ClockMode::client, {report}, roster, kLocal, false));
    EXPECT_TRUE(client.converted.empty());
    EXPECT_TRUE(native::recruitment_step(client_state, client, ClockMode::client, {confirmation}, roster, kLocal, false));
    EXPECT_EQ(client.converted, std::vector<std::uintptr_t>{kRecruitProcess});
    EXPECT_TRUE(client_state.confirmed.contains(kRecruit));
    // The next step sees the joined member: confirmed already, nothing is reported.
    native::recruitment_step(client_state, client, ClockMode::client, {confirmation}, roster, kLocal, false);
    EXPECT_TRUE(client.published.empty());
    EXPECT_TRUE(client_state.observed_outsiders.empty());
}

TEST_F(Recruitment, ConversionThatDoesNotTakeIsRetriedAndNothingIsConfirmed) {
    const auto confirmation = recruitment(PresentationKind::recruitment_confirmation, 1, 1);
    // First failure: convert returns false, so the step reports no conversion either.
    game.conversion_faults = true;
    EXPECT_FALSE(step(ClockMode::client, {confirmation}));
    game.conversion_faults = false;
    // Second failure: convert returns true but the status stays 0. The recruit must remain
    // unconfirmed so that the same event is tried again.
    game.conversion_works = false;
    EXPECT_TRUE(step(ClockMode::client, {confirmation}));
    EXPECT_TRUE(state.confirmed.empty());
    game.conversion_works = true;
    EXPECT_TRUE(step(ClockMode::client, {confirmation}));
    EXPECT_TRUE(state.confirmed.contains(kRecruit));
    // An outsider whose third byte differs from the event's is another one.
    auto other = recruitment(PresentationKind::recruitment_confirmation, 1, 1, 6);
    other.recruitment.recruit = kRecruit;
    // Confirmation, status and call list are reset so that only the third byte, 6 in the event
    // against 5 in the identity, can explain the refusal.
    state.confirmed.clear();
    game.identities[kRecruitProcess].status = 0;
    game.converted.clear();
    EXPECT_FALSE(step(ClockMode::client, {other}));
    EXPECT_TRUE(game.converted.empty());
}

TEST_F(Recruitment, SpectatorPublishesNothingAndAnEntryWithoutProcessIsAnError) {
    step(ClockMode::client);
    joins(5);
    // The spectator's step also drops the observation, so the join is not reported later.
    step(ClockMode::client, {}, true);
    EXPECT_TRUE(game.published.empty());
    EXPECT_TRUE(state.observed_outsiders.empty());
    // The second value, the process, is 0 here.
    roster.push_back({0x9000, 0, 0, 0, false});
    // The inner catch checks the message and rethrows, so that EXPECT_THROW can check the type and
    // fails if nothing was thrown.
    EXPECT_THROW(
        {
            try {
                step(ClockMode::client);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "ERROR: live clan member process required");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
