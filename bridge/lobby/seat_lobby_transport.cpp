// The loop's seam calls arrive with the SessionTransport; the lobby and the relay only need the
// PeerSender slice of it. Kept apart so those two objects compile and test without the transport.

#include "bridge/relay/presentation_relay.hpp"
#include "bridge/lobby/seat_lobby.hpp"
#include "bridge/transport/session_transport.hpp"
#include "bridge/transport/transport_event.hpp"

namespace tirramund::bridge {

void SeatLobby::tick(SessionTransport& transport, std::int64_t now_ns) {
    tick(static_cast<PeerSender&>(transport), now_ns);
}

void SeatLobby::handle_command(SessionTransport& transport, std::uint32_t player, std::uint64_t sequence,
                               std::uint64_t member, std::string_view text) {
    handle_command(static_cast<PeerSender&>(transport), player, sequence, member, text);
}

void PresentationRelay::send_pass(SessionTransport& transport, LobbySeam& lobby) {
    send_pass(static_cast<PeerSender&>(transport), lobby);
}

void PresentationRelay::receive(SessionTransport& transport, LobbySeam& lobby, const TransportEvent& event) {
    receive(static_cast<PeerSender&>(transport), lobby,
            ReceivedPresentation{event.player, event.sequence, event.member, event.payload});
}

void PresentationRelay::catch_up(SessionTransport& transport, LobbySeam& lobby, std::uint32_t player) {
    catch_up(static_cast<PeerSender&>(transport), lobby, player);
}

}  // namespace tirramund::bridge
