#pragma once
// A connection's id kept in its ENet peer's user data, so an ENet event finds its connection.

#include <enet/enet.h>

#include <cstdint>

#include "bridge/transport/session_transport.hpp"

namespace tirramund::bridge {

inline ConnectionId id_of(const ENetPeer* peer) {
    return static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(peer->data));
}

inline void tag_peer(ENetPeer* peer, ConnectionId id) {
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
}

}  // namespace tirramund::bridge
