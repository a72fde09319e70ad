/*
 * Copies each accepted message into a public vector, in call order, for a test to inspect
 * afterwards. Commands and presentations pass the accept_sends gate, and a refused one returns
 * false and leaves no record. Nothing here empties the vectors, so counts grow over the life of
 * the object unless the test clears them.
 */
#pragma once
// A PeerSender that records every message, for the lobby and relay suites.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/transport/peer_sender.hpp"
#include "exchange/presentation_event.hpp"

namespace tirramund::bridge::testing {

class FakePeerSender final : public PeerSender {
public:
    struct Command {
        std::uint64_t sequence;
        std::uint64_t member;
        std::string text;
    };
    struct Result {
        std::uint32_t player;
        std::uint64_t sequence;
        std::string text;
    };
    struct Presentation {
        std::uint64_t sequence;
        std::uint64_t member;
        std::vector<std::uint8_t> payload;
        std::uint32_t player;
        std::uint32_t target;

        // Decodes again on each call and dereferences the result directly, so payload must hold a
        // validly encoded event.
        exchange::PresentationEvent event() const { return *exchange::decode_presentation_event(payload); }
    };

    explicit FakePeerSender(std::uint32_t own_player, bool established = true)
        : own_player_(own_player), established_(established) {}

    bool session_established() const override { return established_; }
    std::uint32_t own_player() const override { return own_player_; }

    bool send_command(std::uint64_t sequence, std::uint64_t member, std::string_view payload) override {
        if (!accept_sends) return false;
        commands.push_back({sequence, member, std::string(payload)});
        return true;
    }
    // Does not consult accept_sends: a result is recorded and reported as sent even while commands
    // and presentations are refused.
    bool complete_command(std::uint32_t player, std::uint64_t sequence, std::string_view result) override {
        results.push_back({player, sequence, std::string(result)});
        return true;
    }
    bool send_presentation(std::uint64_t sequence, std::uint64_t member, std::span<const std::uint8_t> payload,
                           std::uint32_t player, std::uint32_t target) override {
        if (!accept_sends) return false;
        // The span is copied into an owned vector, so the record outlives the caller's buffer.
        presentations.push_back({sequence, member, {payload.begin(), payload.end()}, player, target});
        return true;
    }

    // Changes only what session_established() reports; sending still succeeds after
    // set_established(false) while accept_sends is true.
    void set_established(bool established) { established_ = established; }
    std::string last_result() const { return results.empty() ? std::string() : results.back().text; }

    bool accept_sends = true;
    std::vector<Command> commands;
    std::vector<Result> results;
    std::vector<Presentation> presentations;

private:
    std::uint32_t own_player_;
    bool established_;
};

}  // namespace tirramund::bridge::testing
