// One implementation for both systems: libminiupnpc and libnatpmp are portable, and the few socket
// calls of our own differ only in their headers and the poll's name.
#include "platform/port_mapping.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>

namespace tirramund::platform {
namespace {

// UPnP error codes of WANIPConnection that change what we do.
constexpr int kUpnpNoSuchEntry = 714;
// In map_udp the codes 718, 724 and 728 all end as "port_taken", while 725 leads to a second try
// with a permanent lease.
constexpr int kUpnpConflict = 718;
constexpr int kUpnpSamePortValuesRequired = 724;
constexpr int kUpnpOnlyPermanentLeases = 725;
constexpr int kUpnpNoPortMapsAvailable = 728;

// NAT-PMP reply lengths (RFC 6886): external address 12 bytes, mapping 16.
constexpr std::size_t kNatpmpAddressReplyLength = 12;
// Both lengths are the minimum that wait() demands before it lets libnatpmp read a datagram.
constexpr std::size_t kNatpmpMappingReplyLength = 16;

bool parse_ipv4(std::string_view text, std::uint32_t& host_order) {
    if (text.empty() || text.size() > 15) {
        return false;
    }
    std::array<char, 16> buffer{};
    std::copy(text.begin(), text.end(), buffer.begin());
    in_addr address{};
    if (inet_pton(AF_INET, buffer.data(), &address) != 1) {
        return false;
    }
    host_order = ntohl(address.s_addr);
    return true;
}

// Takes the address in network byte order, as socket structures hold it; the result is empty when
// it cannot be written as text.
std::string dotted(in_addr address) {
    std::array<char, INET_ADDRSTRLEN> buffer{};
    if (inet_ntop(AF_INET, &address, buffer.data(), buffer.size()) == nullptr) {
        return {};
    }
    return buffer.data();
}

// A field the router wrote into a fixed buffer, cut at its end even if the router filled it.
template <std::size_t N>
std::string field(const std::array<char, N>& buffer) {
    // Stopping at N - 1 means a 16-byte buffer without a terminator gives 15 characters instead of
    // a read past its end.
    return std::string(buffer.data(), strnlen(buffer.data(), N - 1));
}

// The five-digit limit comes before stoul so that it cannot overflow and throw: "99999" converts
// and then fails the 65535 check. Port 0 is refused, and port is written only on success.
bool parse_port(const std::string& text, std::uint16_t& port) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const unsigned long value = std::stoul(text);
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

std::string decimal(unsigned long value) { return std::to_string(value); }

// map_udp and left_mappings both cut through here, so the text compared later is the same text
// that was sent to the router.
std::string cut_description(std::string_view description) {
    return std::string(description.substr(0, kMappingDescriptionLimit));
}

// Speaks to one gateway through its control URL. The object owns the strings inside urls_ and
// frees them once in its destructor, which is why it cannot be copied. The local address is both
// the client written into new mappings and the mark by which existing ones are recognised as ours.
class UpnpRouter final : public Router {
public:
    UpnpRouter(UPNPUrls urls, IGDdatas data, std::string local) : urls_(urls), data_(data), local_(std::move(local)) {}
    ~UpnpRouter() override { FreeUPNPUrls(&urls_); }
    UpnpRouter(const UpnpRouter&) = delete;
    UpnpRouter& operator=(const UpnpRouter&) = delete;

    MappingProtocol protocol() const override { return MappingProtocol::upnp; }
    std::string local_address() const override { return local_; }

    ExternalAddress external_address() override {
        ExternalAddress result;
        std::array<char, 64> buffer{};
        const int code = UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, buffer.data());
        if (code != UPNPCOMMAND_SUCCESS) {
            // A positive code is an error the router itself reported; the others are the library's
            // own failures and go to command_failure.
            result.reason = code > 0 ? "router_refused" : command_failure(code);
            return result;
        }
        const std::string text = field(buffer);
        std::uint32_t ignored = 0;
        if (!parse_ipv4(text, ignored)) {
            result.reason = "bad_answer";
            return result;
        }
        result.known = true;
        result.address = text;
        result.is_private = is_private_ipv4(text);
        return result;
    }

    MappingAnswer map_udp(std::uint16_t internal_port, std::uint16_t external_port, std::uint32_t lease_seconds,
                          std::string_view description) override {
        MappingAnswer answer;
        // Looks before adding, so that a port held by another client is given up without asking
        // the router to change it. A mapping of our own passes, which lets the same call renew it.
        // A lookup that fails for whatever reason does not stop the add.
        const Entry before = entry(external_port);
        if (before.found && !before.is_ours(local_, internal_port)) {
            answer.reason = "port_taken";
            return answer;
        }
        const std::string external = decimal(external_port);
        const std::string internal = decimal(internal_port);
        const std::string text = cut_description(description);
        std::uint32_t lease = lease_seconds;
        int code = add(external, internal, text, lease);
        // A router that keeps only permanent mappings gets the same request once more with lease
        // 0. The answer then reports 0 rather than the lease asked for, so the caller can tell
        // that the mapping does not expire.
        if (code == kUpnpOnlyPermanentLeases && lease != 0) {
            lease = 0;
            code = add(external, internal, text, lease);
        }
        if (code == kUpnpConflict || code == kUpnpNoPortMapsAvailable || code == kUpnpSamePortValuesRequired) {
            answer.reason = "port_taken";
            return answer;
        }
        if (code != UPNPCOMMAND_SUCCESS) {
            answer.reason = code > 0 ? "router_refused" : command_failure(code);
            return answer;
        }
        // The router said yes: make sure the mapping it holds is the one asked for.
        const Entry after = entry(external_port);
        // Success therefore needs both a yes to the add and a readable entry with our address and
        // internal port. An entry that differs gives "bad_answer", and one that cannot be looked
        // up gives "router_refused".
        if (!after.found || !after.is_ours(local_, internal_port)) {
            answer.reason = after.found ? "bad_answer" : "router_refused";
            return answer;
        }
        answer.mapped = true;
        answer.external_port = external_port;
        answer.lease_seconds = lease;
        return answer;
    }

    // Only a definite answer counts as a loss: the port belongs to someone else, or the router
    // says there is no such entry. A timeout or other error stays unknown, so a silent router is
    // not mistaken for one that dropped the mapping.
    MappingHeld mapping_held(std::uint16_t external_port, std::uint16_t internal_port) override {
        const Entry found = entry(external_port);
        if (found.found) {
            return found.is_ours(local_, internal_port) ? MappingHeld::held : MappingHeld::gone;
        }
        return found.code == kUpnpNoSuchEntry ? MappingHeld::gone : MappingHeld::unknown;
    }

    // Walks the router's table by index to find UDP mappings that an earlier run left behind. Both
    // limits bound the loop, because each row costs one request and a router might never report an
    // end.
    std::vector<std::uint16_t> left_mappings(std::uint16_t internal_port, std::string_view description) override {
        std::vector<std::uint16_t> ports;
        const std::string wanted = cut_description(description);
        for (int index = 0; index < kRouterListLimit && ports.size() < kLeftMappingLimit; ++index) {
            std::array<char, 16> external{};
            std::array<char, 64> client{};
            std::array<char, 16> internal{};
            std::array<char, 16> protocol{};
            std::array<char, 128> text{};
            std::array<char, 16> enabled{};
            std::array<char, 128> remote{};
            std::array<char, 32> duration{};
            const std::string position = decimal(static_cast<unsigned long>(index));
            if (UPNP_GetGenericPortMappingEntry(urls_.controlURL, data_.first.servicetype, position.c_str(),
                                                external.data(), client.data(), internal.data(), protocol.data(),
                                                text.data(), enabled.data(), remote.data(),
                                                duration.data()) != UPNPCOMMAND_SUCCESS) {
                // An index past the last row is answered with an error, so this is the normal end
                // of the walk. A failed request ends it as well, and the ports found so far are
                // still returned.
                break;
            }
            std::uint16_t external_port = 0;
            std::uint16_t mapped_port = 0;
            // Address, description and internal port must all match, so neither another machine's
            // mapping nor another program's on this machine is listed. The external port is parsed
            // last and is valid only when the whole condition holds.
            if (field(protocol) == "UDP" && field(client) == local_ && field(text) == wanted &&
                parse_port(field(internal), mapped_port) && mapped_port == internal_port &&
                parse_port(field(external), external_port)) {
                ports.push_back(external_port);
            }
        }
        return ports;
    }

    // True means that no mapping of ours is left on the port, not that something was deleted. When
    // the lookup fails with anything but "no such entry" the state is not known, and the result is
    // false.
    bool unmap_udp(std::uint16_t external_port, std::uint16_t internal_port) override {
        const Entry found = entry(external_port);
        if (!found.found) {
            return found.code == kUpnpNoSuchEntry;
        }
        if (!found.is_ours(local_, internal_port)) {
            return true;  // someone else's now: nothing of ours to remove
        }
        const std::string external = decimal(external_port);
        const int code = UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, external.c_str(), "UDP",
                                                nullptr);
        // The mapping can expire between the lookup and the delete, so "no such entry" counts as
        // done here too.
        return code == UPNPCOMMAND_SUCCESS || code == kUpnpNoSuchEntry;
    }

private:
    // One lookup's result. The code is kept beside found because callers must tell a port without
    // a mapping from a request that failed.
    struct Entry {
        bool found = false;
        int code = 0;
        std::string client;
        std::uint16_t internal_port = 0;
        bool is_ours(const std::string& local, std::uint16_t port) const {
            return client == local && internal_port == port;
        }
    };

    // Expects a code that is neither success nor positive: a failed HTTP exchange means no answer,
    // anything else an answer the library could not use.
    static std::string command_failure(int code) {
        return code == UPNPCOMMAND_HTTP_ERROR ? "no_answer" : "bad_answer";
    }

    // The null remote host leaves the mapping open to every sender. The library's code is returned
    // unchanged, since map_udp chooses between retry and failure by its value.
    int add(const std::string& external, const std::string& internal, const std::string& text, std::uint32_t lease) {
        const std::string duration = decimal(lease);
        return UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, external.c_str(), internal.c_str(),
                                   local_.c_str(), text.c_str(), "UDP", nullptr, duration.c_str());
    }

    Entry entry(std::uint16_t external_port) {
        Entry result;
        std::array<char, 64> client{};
        std::array<char, 16> internal{};
        std::array<char, 128> text{};
        std::array<char, 16> enabled{};
        std::array<char, 32> duration{};
        const std::string external = decimal(external_port);
        result.code = UPNP_GetSpecificPortMappingEntry(urls_.controlURL, data_.first.servicetype, external.c_str(),
                                                       "UDP", nullptr, client.data(), internal.data(), text.data(),
                                                       enabled.data(), duration.data());
        if (result.code != UPNPCOMMAND_SUCCESS) {
            return result;
        }
        result.client = field(client);
        std::uint32_t ignored = 0;
        // A malformed entry counts as someone else's: it is neither removed nor overwritten.
        result.found = true;
        // Clearing both fields makes is_ours false for a broken entry, because local_ was checked
        // to be a real address before the router object was made and so is never empty.
        if (!parse_ipv4(result.client, ignored) || !parse_port(field(internal), result.internal_port)) {
            result.client.clear();
            result.internal_port = 0;
        }
        return result;
    }

    UPNPUrls urls_;
    IGDdatas data_;
    std::string local_;
};

#ifdef _WIN32
using PollDescriptor = WSAPOLLFD;
int poll_one(PollDescriptor& descriptor, int wait_ms) { return WSAPoll(&descriptor, 1, wait_ms); }
#else
using PollDescriptor = pollfd;
int poll_one(PollDescriptor& descriptor, int wait_ms) { return poll(&descriptor, 1, wait_ms); }
#endif

// Uses the steady clock, so a change of the system time can neither stretch nor cut short the
// deadline in wait().
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Speaks NAT-PMP over the one UDP socket inside state_, which the object owns and closes. Requests
// go one at a time: a method sends, then blocks in wait() for at most wait_ms_, so two threads
// must not use the same object at once.
class NatpmpRouter final : public Router {
public:
    NatpmpRouter(natpmp_t state, std::string local, int wait_ms)
        : state_(state), local_(std::move(local)), wait_ms_(wait_ms) {}
    ~NatpmpRouter() override { closenatpmp(&state_); }
    NatpmpRouter(const NatpmpRouter&) = delete;
    NatpmpRouter& operator=(const NatpmpRouter&) = delete;

    MappingProtocol protocol() const override { return MappingProtocol::natpmp; }
    std::string local_address() const override { return local_; }

    ExternalAddress external_address() override {
        ExternalAddress result;
        natpmpresp_t reply{};
        if (sendpublicaddressrequest(&state_) < 0) {
            result.reason = "no_answer";
            return result;
        }
        result.reason = wait(reply, kNatpmpAddressReplyLength);
        if (!result.reason.empty()) {
            return result;
        }
        // An answer to an earlier request that had timed out can still arrive on this socket, so
        // the type is checked before the matching union member is read.
        if (reply.type != NATPMP_RESPTYPE_PUBLICADDRESS) {
            result.reason = "bad_answer";
            return result;
        }
        result.address = dotted(reply.pnu.publicaddress.addr);
        if (result.address.empty()) {
            result.reason = "bad_answer";
            return result;
        }
        result.known = true;
        result.is_private = is_private_ipv4(result.address);
        // The router's own seconds counter, which starts over when it loses its mappings;
        // comparing two answers can reveal a restart.
        result.epoch_seconds = reply.epoch;
        return result;
    }

    MappingAnswer map_udp(std::uint16_t internal_port, std::uint16_t external_port, std::uint32_t lease_seconds,
                          std::string_view) override {
        MappingAnswer answer;
        natpmpresp_t reply{};
        // In this protocol a lifetime of 0 asks for removal, so a zero lease is turned down before
        // anything is sent.
        if (lease_seconds == 0 ||
            sendnewportmappingrequest(&state_, NATPMP_PROTOCOL_UDP, internal_port, external_port, lease_seconds) < 0) {
            answer.reason = lease_seconds == 0 ? "router_refused" : "no_answer";
            return answer;
        }
        answer.reason = wait(reply, kNatpmpMappingReplyLength);
        if (!answer.reason.empty()) {
            return answer;
        }
        const auto& mapping = reply.pnu.newportmapping;
        // The internal port ties the reply to this request. The external port is only a suggestion
        // to the router, so a different one is accepted and passed on in the answer, while port 0
        // or lifetime 0 means that nothing was mapped.
        if (reply.type != NATPMP_RESPTYPE_UDPPORTMAPPING || mapping.privateport != internal_port ||
            mapping.mappedpublicport == 0 || mapping.lifetime == 0) {
            answer.reason = "bad_answer";
            return answer;
        }
        answer.mapped = true;
        answer.external_port = mapping.mappedpublicport;
        // A router may grant less; more is taken as asked, so renewal keeps our own pace.
        answer.lease_seconds = std::min(mapping.lifetime, lease_seconds);
        return answer;
    }

    // NAT-PMP has no request that reads a mapping back, so this cannot answer better than unknown,
    // and left_mappings has nothing to list.
    MappingHeld mapping_held(std::uint16_t, std::uint16_t) override { return MappingHeld::unknown; }

    std::vector<std::uint16_t> left_mappings(std::uint16_t, std::string_view) override { return {}; }

    bool unmap_udp(std::uint16_t, std::uint16_t internal_port) override {
        natpmpresp_t reply{};
        // A lifetime of 0 and external port 0 removes the mapping of that internal port.
        if (sendnewportmappingrequest(&state_, NATPMP_PROTOCOL_UDP, internal_port, 0, 0) < 0) {
            return false;
        }
        // The order matters: reply holds an answer only after wait() has returned an empty reason.
        return wait(reply, kNatpmpMappingReplyLength).empty() && reply.type == NATPMP_RESPTYPE_UDPPORTMAPPING &&
               reply.pnu.newportmapping.privateport == internal_port;
    }

private:
    // Waits for the reply to the pending request, at most wait_ms_; libnatpmp resends on its own
    // schedule meanwhile. Empty on success, else the reason word. A datagram too short for the reply
    // asked for is read and dropped before libnatpmp sees it (it does not check lengths).
    std::string wait(natpmpresp_t& reply, std::size_t reply_length) {
        const std::int64_t deadline = now_ms() + wait_ms_;
        // Remembers that something unusable arrived, so that running out of time is reported as
        // "bad_answer" instead of "no_answer".
        bool bad = false;
        for (;;) {
            const std::int64_t left = deadline - now_ms();
            if (left <= 0) {
                return bad ? "bad_answer" : "no_answer";
            }
            timeval retry{};
            int wait_ms = static_cast<int>(left);
            if (getnatpmprequesttimeout(&state_, &retry) == 0) {
                const std::int64_t retry_ms =
                    static_cast<std::int64_t>(retry.tv_sec) * 1000 + static_cast<std::int64_t>(retry.tv_usec) / 1000;
                // Sleeps until the next resend is due, but not past the deadline. With 100 ms
                // left, a resend due in 250 ms gives a wait of 100, and one overdue by 5 ms gives
                // 0. Without a resend time the whole remainder is used.
                wait_ms = static_cast<int>(std::clamp<std::int64_t>(retry_ms, 0, left));
            }
            PollDescriptor descriptor{};
            descriptor.fd = state_.s;
            descriptor.events = POLLIN;
            if (poll_one(descriptor, wait_ms) > 0 && (descriptor.revents & POLLIN) != 0) {
                std::array<char, 64> peek{};
                // Peeking leaves the datagram queued, so one that is long enough is still there
                // for libnatpmp to read below.
                const auto length = recv(state_.s, peek.data(), static_cast<int>(peek.size()), MSG_PEEK);
                if (length >= 0 && static_cast<std::size_t>(length) < reply_length) {
                    (void)recv(state_.s, peek.data(), static_cast<int>(peek.size()), 0);
                    bad = true;
                    continue;
                }
            }
            // Called even when the poll timed out, because this call also sends the request again
            // when its time has come.
            const int code = readnatpmpresponseorretry(&state_, &reply);
            if (code == NATPMP_TRYAGAIN) {
                continue;
            }
            if (code >= 0) {
                return {};
            }
            switch (code) {
            case NATPMP_ERR_NOTAUTHORIZED:
            case NATPMP_ERR_NETWORKFAILURE:
            case NATPMP_ERR_OUTOFRESOURCES:
            case NATPMP_ERR_UNSUPPORTEDOPCODE:
                return "router_refused";
            // Such a reply does not end the wait. The continue belongs to the for loop, so a good
            // answer may still arrive in the time that is left.
            case NATPMP_ERR_UNSUPPORTEDVERSION:
            case NATPMP_ERR_UNDEFINEDERROR:
            case NATPMP_ERR_WRONGPACKETSOURCE:
                bad = true;
                continue;
            default:
                // Refused by the network (no router listening) or out of retries.
                return bad ? "bad_answer" : "no_answer";
            }
        }
    }

    natpmp_t state_;
    std::string local_;
    int wait_ms_;
};

}  // namespace

std::string_view mapping_protocol_word(MappingProtocol protocol) {
    return protocol == MappingProtocol::upnp ? "upnp" : "natpmp";
}

// Also true for text that is not an IPv4 address, so a false result means a well-formed address
// outside all the ranges below.
bool is_private_ipv4(std::string_view text) {
    std::uint32_t a = 0;
    if (!parse_ipv4(text, a)) {
        return true;
    }
    const auto in = [a](std::uint32_t network, int bits) {
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (a & mask) == network;
    };
    return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) ||
           in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0000000, 24) || in(0xC0000200, 24) ||
           in(0xC0A80000, 16) || in(0xC6120000, 15) || in(0xC6336400, 24) || in(0xCB007100, 24) ||
           in(0xE0000000, 3);
}

RouterFound find_upnp_router(const RouterOptions& options) {
    RouterFound found;
    UPNPUrls urls{};
    IGDdatas data{};
    std::array<char, 64> local{};
    int status = 0;
    if (!options.upnp_description_url.empty()) {
        // A given description address skips the search; the call yields 1 on success, the value
        // the search branch also reduces its status to.
        status = UPNP_GetIGDFromUrl(options.upnp_description_url.c_str(), &urls, &data, local.data(),
                                    static_cast<int>(local.size()));
    } else {
        int error = 0;
        // One search, for the gateway device (one of version 2 answers a search for version 1 too):
        // upnpDiscover tries four types in turn, each for the whole wait, which made a LAN without a
        // UPnP router wait four times as long.
        static const char* const kGatewayTypes[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1", nullptr};
        UPNPDev* devices = upnpDiscoverDevices(kGatewayTypes, std::max(options.wait_ms, 100), nullptr, nullptr,
                                               UPNP_LOCAL_PORT_ANY, 0, 2, &error, 0);
        if (devices == nullptr) {
            found.reason = "no_router";
            return found;
        }
        status = UPNP_GetValidIGD(devices, &urls, &data, local.data(), static_cast<int>(local.size()));
        // The strings in urls and the contents of data are copies, so the device list can be freed
        // before they are used.
        freeUPNPDevlist(devices);
        // 1: a connected gateway; 2: one whose WAN link is down, which may still map.
        status = (status == 1 || status == 2) ? 1 : 0;
    }
    std::uint32_t ignored = 0;
    const std::string local_text = field(local);
    // Later commands need the control URL, the service type and a valid local address, so a
    // gateway lacking one of them is turned down here.
    if (status != 1 || urls.controlURL == nullptr || urls.controlURL[0] == '\0' || data.first.servicetype[0] == '\0' ||
        !parse_ipv4(local_text, ignored)) {
        if (status == 1) {
            // No router object takes over the URL strings on this path, so they are released by
            // hand.
            FreeUPNPUrls(&urls);
        }
        found.reason = status == 1 ? "bad_answer" : "no_router";
        return found;
    }
    // From here the router object owns the strings in urls; freeing them in this function as well
    // would release them twice.
    found.router = std::make_unique<UpnpRouter>(urls, data, local_text);
    return found;
}

RouterFound find_natpmp_router(const RouterOptions& options) {
    RouterFound found;
    natpmp_t state{};
    std::uint32_t forced = 0;
    const bool force = !options.natpmp_gateway.empty();
    if (force && !parse_ipv4(options.natpmp_gateway, forced)) {
        found.reason = "no_router";
        return found;
    }
    // parse_ipv4 gives host order and libnatpmp expects network order, hence htonl. Without a
    // forced gateway the address is ignored and the library looks up the default one.
    if (initnatpmp(&state, force ? 1 : 0, htonl(forced)) < 0) {
        found.reason = "no_router";
        return found;
    }
    sockaddr_in own{};
    socklen_t own_length = sizeof own;
    // libnatpmp connects its socket to the gateway, so the socket's own address is the one this
    // machine uses towards that router.
    if (getsockname(state.s, reinterpret_cast<sockaddr*>(&own), &own_length) != 0 || own.sin_family != AF_INET) {
        // Until the router object exists the socket must be closed by hand; after that its
        // destructor does so, also on the early return below.
        closenatpmp(&state);
        found.reason = "no_router";
        return found;
    }
    auto router = std::make_unique<NatpmpRouter>(state, dotted(own.sin_addr), std::max(options.wait_ms, 100));
    // Opening the socket does not show that a router listens, so a real request serves as the
    // test. Silence becomes "no_router", and any other failure, a refusal included, becomes
    // "bad_answer".
    const ExternalAddress external = router->external_address();
    if (!external.known) {
        found.reason = external.reason == "no_answer" ? "no_router" : "bad_answer";
        return found;
    }
    found.router = std::move(router);
    return found;
}

}  // namespace tirramund::platform
