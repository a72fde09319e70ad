/*
 * Gives a derived test lobby a harmless default for the LobbySeam calls it does not care about. No
 * state is kept: void calls drop their arguments, the checks enabled, seat_check and world_check
 * pass, and the other queries return zero, false or empty. The answers do not depend on each
 * other, so overriding one leaves the rest unchanged.
 */
#pragma once
// A lobby that answers every question with nothing and ignores every call: the base of the test
// lobbies, which override only the answers their suites look at.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/loop_seams.hpp"

namespace tirramund::bridge::testing {

class StubLobby : public LobbySeam {
public:
    bool enabled() const override { return true; }
    std::uint64_t next_command_sequence() override { return 0; }
    void tick(SessionTransport&, std::int64_t) override {}
    void apply_welcome(std::uint64_t) override {}
    void set_name(std::uint32_t, std::string_view) override {}
    void remove_player(std::uint32_t) override {}
    void handle_command(SessionTransport&, std::uint32_t, std::uint64_t, std::uint64_t, std::string_view) override {}
    void handle_result(std::uint64_t, std::string_view) override {}
    void apply_snapshot(std::string_view) override {}
    // Leaves the caller's string as it was, so text already in it survives the call.
    void write_snapshot(std::string&) const override {}
    void write_json() const override {}
    void report_lost_member(std::uint32_t) override {}
    // Passes for every pair although seats() is empty, so a suite that needs a refusal overrides
    // this too.
    bool seat_check(std::uint32_t, std::uint64_t) const override { return true; }
    bool world_check() const override { return true; }
    std::string bound_world() const override { return {}; }
    bool take_changed() override { return false; }
    std::map<std::uint32_t, std::uint32_t> seats() const override { return {}; }
    std::optional<std::string> name_of(std::uint32_t) const override { return std::nullopt; }
    std::vector<LobbyMemberOwner> member_owners() const override { return {}; }
    std::string phase() const override { return {}; }
    std::uint32_t assigned_member() const override { return 0; }
    void write_empty_assignment() const override {}
};

}  // namespace tirramund::bridge::testing
