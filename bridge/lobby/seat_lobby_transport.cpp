// The loop's seam calls arrive with the SessionTransport; the lobby only needs the PeerSender slice
// of it. Kept apart so the lobby compiles and tests without the transport.

#include "bridge/lobby/seat_lobby.hpp"
#include "bridge/transport/session_transport.hpp"

namespace tirramund::bridge {

void SeatLobby::tick(SessionTransport& transport, std::int64_t now_ns) {
    tick(static_cast<PeerSender&>(transport), now_ns);
}

void SeatLobby::handle_command(SessionTransport& transport, std::uint32_t player, std::uint64_t sequence,
                               std::uint64_t member, std::string_view text) {
    handle_command(static_cast<PeerSender&>(transport), player, sequence, member, text);
}

}  // namespace tirramund::bridge
