// Drives the router client once for the router test harness: finds the router by the given protocol,
// maps a UDP port and prints what it got, waits for a line on standard input, removes the mapping
// and prints whether that worked. Exit code 0 only when both steps worked.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/port_mapping.hpp"

int main(int argc, char** argv) {
    using namespace tirramund::platform;
    if (argc != 4) {
        std::fprintf(stderr, "usage: port_mapping_probe upnp|natpmp INTERNAL_PORT LEASE_SECONDS\n");
        return 2;
    }
    const std::string protocol = argv[1];
    const auto port = static_cast<std::uint16_t>(std::stoul(argv[2]));
    const auto lease = static_cast<std::uint32_t>(std::stoul(argv[3]));
    RouterOptions options;
    RouterFound found = protocol == "upnp" ? find_upnp_router(options) : find_natpmp_router(options);
    if (!found.router) {
        std::printf("none reason=%s\n", found.reason.c_str());
        return 1;
    }
    const ExternalAddress external = found.router->external_address();
    const MappingAnswer answer = found.router->map_udp(port, port, lease, "probe");
    if (!external.known || !answer.mapped) {
        std::printf("none reason=%s\n", external.known ? answer.reason.c_str() : external.reason.c_str());
        return 1;
    }
    std::printf("mapped protocol=%s local=%s external=%s:%u lease=%u private=%d\n",
                std::string(mapping_protocol_word(found.router->protocol())).c_str(),
                found.router->local_address().c_str(), external.address.c_str(), answer.external_port,
                answer.lease_seconds, external.is_private ? 1 : 0);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    const bool removed = found.router->unmap_udp(answer.external_port, port);
    std::printf("unmapped %s\n", removed ? "ok" : "failed");
    return removed ? 0 : 1;
}
