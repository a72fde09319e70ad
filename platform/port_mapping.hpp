#pragma once
// Asking the home router for a UDP port mapping: UPnP IGD (libminiupnpc) or NAT-PMP (libnatpmp).
// Every call waits a bounded time and reports plain values; a router's answer is never trusted
// beyond what it was asked (its addresses, ports and lease are range-checked, a mapping for another
// internal address is refused). Built as its own library, platform_port_mapping, so that only the
// bridge links the two router libraries.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::platform {

enum class MappingProtocol : std::uint8_t { upnp, natpmp };

// "upnp" or "natpmp".
std::string_view mapping_protocol_word(MappingProtocol protocol);

// True for an IPv4 address in a private, shared (carrier NAT), loopback, link-local or otherwise
// reserved range: a mapping on a router with such an external address does not reach the internet.
// Text that is not a dotted IPv4 address counts as private.
bool is_private_ipv4(std::string_view dotted);

// The longest description sent with a mapping, in bytes (UPnP routers keep about 80).
inline constexpr std::size_t kMappingDescriptionLimit = 63;

struct RouterOptions {
    // Bound of one discovery and of one NAT-PMP request, in milliseconds.
    int wait_ms = 2000;
    // UPnP: take the gateway's description from this URL instead of searching the network.
    std::string upnp_description_url;
    // NAT-PMP: ask this IPv4 address instead of the default route's gateway.
    std::string natpmp_gateway;
};

struct ExternalAddress {
    bool known = false;
    std::string address;      // dotted IPv4
    bool is_private = false;  // see is_private_ipv4
    // NAT-PMP: the router's seconds since its mappings were last lost (a smaller value than expected
    // means it rebooted). 0 for UPnP.
    std::uint32_t epoch_seconds = 0;
    std::string reason;  // when not known: "no_answer", "bad_answer", "router_refused"
};

struct MappingAnswer {
    bool mapped = false;
    std::uint16_t external_port = 0;
    std::uint32_t lease_seconds = 0;  // 0: the router keeps it until it is removed
    // When not mapped: "port_taken" (another host holds the external port), "router_refused",
    // "bad_answer" (malformed, for another address or port), "no_answer".
    std::string reason;
};

enum class MappingHeld : std::uint8_t { held, gone, unknown };

// A router found by discovery. Calls block for at most a few seconds each (the libraries' own HTTP
// timeouts for UPnP, RouterOptions::wait_ms for NAT-PMP); use it from one thread.
class Router {
public:
    virtual ~Router() = default;
    virtual MappingProtocol protocol() const = 0;
    // Our address on the router's side of the LAN, dotted IPv4.
    virtual std::string local_address() const = 0;
    virtual ExternalAddress external_address() = 0;
    // Maps UDP external_port to internal_port of local_address(). NAT-PMP routers may pick another
    // external port; the answer names the one mapped.
    virtual MappingAnswer map_udp(std::uint16_t internal_port, std::uint16_t external_port,
                                  std::uint32_t lease_seconds, std::string_view description) = 0;
    // Whether external_port still leads to internal_port of local_address(). NAT-PMP cannot tell.
    virtual MappingHeld mapping_held(std::uint16_t external_port, std::uint16_t internal_port) = 0;
    // External ports of the UDP mappings to internal_port of local_address() whose description is
    // the given one (left by an earlier run), at most kLeftMappingLimit. NAT-PMP: none (the router
    // keys a mapping by the internal address and port, so asking again replaces it).
    virtual std::vector<std::uint16_t> left_mappings(std::uint16_t internal_port, std::string_view description) = 0;
    virtual bool unmap_udp(std::uint16_t external_port, std::uint16_t internal_port) = 0;
};

// How many entries of a router's mapping list are looked at for mappings left by an earlier run.
inline constexpr int kRouterListLimit = 128;
inline constexpr std::size_t kLeftMappingLimit = 16;

struct RouterFound {
    std::unique_ptr<Router> router;  // null when none was found
    std::string reason;              // then "no_router" or "bad_answer"
};

RouterFound find_upnp_router(const RouterOptions& options);
RouterFound find_natpmp_router(const RouterOptions& options);

}  // namespace tirramund::platform
