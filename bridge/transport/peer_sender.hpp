#pragma once
// The narrow slice of the session transport that the seat lobby and the presentation relay use.
// They never see ENet: SessionTransport implements it, and tests use a recording fake.

#include <cstdint>
#include <span>
#include <string_view>

namespace tirramund::bridge {

class PeerSender {
public:
    virtual ~PeerSender() = default;

    virtual bool session_established() const = 0;
    virtual std::uint32_t own_player() const = 0;

    // Client: a `command` to the host.
    virtual bool send_command(std::uint64_t sequence, std::uint64_t member, std::string_view payload) = 0;
    // Host: the answer to a client's `command`.
    virtual bool complete_command(std::uint32_t player, std::uint64_t sequence, std::string_view result) = 0;
    // A `presentation` message belonging to `player` (0 = own). Host: to `target` only, or to every
    // client but the owner when target is 0. Client: to the host, target 0.
    virtual bool send_presentation(std::uint64_t sequence, std::uint64_t member,
                                   std::span<const std::uint8_t> payload, std::uint32_t player,
                                   std::uint32_t target) = 0;
};

}  // namespace tirramund::bridge
