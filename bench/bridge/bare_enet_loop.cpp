// The yardstick of an idle bridge's CPU: the least an ENet program does at the bridge's cadence. One
// host ("host <port>") or one peer connected to it ("client <port>") on loopback, servicing ENet with
// a 5 ms timeout until killed and throwing every packet away. What a bridge spends above it is its own
// work.

#include <enet/enet.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || enet_initialize() != 0) return 2;
    const bool host_role = std::strcmp(argv[1], "host") == 0;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(std::atoi(argv[2]));
    ENetHost* host = enet_host_create(host_role ? &address : nullptr, host_role ? 4 : 1, 2, 0, 0);
    if (host == nullptr) return 2;
    if (!host_role && enet_host_connect(host, &address, 2, 0) == nullptr) return 2;
    for (;;) {
        ENetEvent event;
        if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(event.packet);
        }
    }
}
