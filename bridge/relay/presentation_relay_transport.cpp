// The loop's seam calls arrive with the SessionTransport; the relay only needs the PeerSender slice
// of it. Kept apart so the relay compiles and tests without the transport.

#include "bridge/relay/presentation_relay.hpp"
#include "bridge/transport/session_transport.hpp"
#include "bridge/transport/transport_event.hpp"

namespace tirramund::bridge {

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
