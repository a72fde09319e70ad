// The router client against a fake gateway of our own that answers badly: malformed or truncated
// replies, answers for another internal address or port, huge fields and silence. Every case ends
// in a reason word and no mapping, within its bound.
#include "platform/port_mapping.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace tirramund::platform {
namespace {

using Answer = std::function<std::string(const std::string& request)>;  // empty: stay silent

// A socket served by a thread until the fixture ends.
class FakeServer {
public:
    // Binds before the thread starts, so port() is right as soon as the constructor returns. Port
    // 0 lets the kernel choose a free one; a fixed port is used as given.
    FakeServer(int type, const char* address, std::uint16_t port, Answer answer) : answer_(std::move(answer)) {
        socket_ = ::socket(AF_INET, type, 0);
        const int on = 1;
        setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_port = htons(port);
        inet_pton(AF_INET, address, &bound.sin_addr);
        EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0) << std::strerror(errno);
        // Overwrites bound with the address really in use, which is the only way to learn the port
        // the kernel chose for port 0.
        socklen_t length = sizeof bound;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
        if (type == SOCK_STREAM) {
            listen(socket_, 8);
        }
        // Started last, when the socket is bound and, for TCP, listening. The thread keeps this,
        // so the object has to stay at one address for its whole life.
        thread_ = std::thread([this, type] { type == SOCK_DGRAM ? serve_datagrams() : serve_http(); });
    }
    // The order matters: the flag ends the serving loop, the join waits for it, and only then is
    // the socket closed. Closing earlier would leave the thread polling a descriptor number that
    // might already belong to something else.
    ~FakeServer() {
        done_ = true;
        thread_.join();
        close(socket_);
    }
    std::uint16_t port() const { return port_; }

private:
    // The 20 ms timeout is what lets the loops look at done_ regularly instead of blocking for
    // good in a receive or accept. A poll error counts as not readable.
    bool readable(int fd) {
        pollfd descriptor{fd, POLLIN, 0};
        return poll(&descriptor, 1, 20) > 0;
    }
    // Answers each datagram with at most one datagram, sent back to the address it came from. An
    // empty answer sends nothing, which the client sees as a silent gateway.
    void serve_datagrams() {
        while (!done_) {
            if (!readable(socket_)) {
                continue;
            }
            // A request longer than 2048 bytes would be cut to that size before the answer
            // function sees it.
            char buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const auto n = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0) {
                continue;
            }
            const std::string reply = answer_(std::string(buffer, static_cast<std::size_t>(n)));
            if (!reply.empty()) {
                sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }
    // Serves one connection at a time and one request on each, then closes it, as the Connection:
    // close header in the reply announces.
    void serve_http() {
        while (!done_) {
            if (!readable(socket_)) {
                continue;
            }
            const int client = accept(socket_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            std::string request;
            char buffer[4096];
            // Reads until the request is complete, for at most 50 rounds. With 20 ms a round, a
            // client that stops halfway holds the server for about a second; the answer function
            // is then called with whatever arrived.
            for (int i = 0; i < 50 && !done_; ++i) {
                if (!readable(client)) {
                    continue;
                }
                const auto n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(n));
                // The blank line ends the headers. Until it has arrived the body length cannot be
                // relied on, so reading goes on.
                const auto head = request.find("\r\n\r\n");
                if (head == std::string::npos) {
                    continue;
                }
                const auto at = request.find("Content-Length:");
                // 15 is the length of "Content-Length:", and stoul skips the blank after it.
                // Without the header, as in a plain GET, the body counts as empty.
                const std::size_t body = at == std::string::npos ? 0 : std::stoul(request.substr(at + 15));
                // The 4 is the blank line itself: headers ending at offset 200 with a body of 50
                // need 254 bytes.
                if (request.size() >= head + 4 + body) {
                    break;
                }
            }
            const std::string content = answer_(request);
            // Empty content closes the connection without a single byte, the HTTP counterpart of
            // silence.
            if (!content.empty()) {
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n"
                                          "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
                // A client that has already hung up must make send fail; without MSG_NOSIGNAL the
                // SIGPIPE would end the whole test process.
                send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            close(client);
        }
    }

    Answer answer_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    // Written by the thread that destroys the server and read by the serving thread, hence atomic.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// NAT-PMP replies (RFC 6886): version 0, opcode 128 + request's, result, epoch, then the body.
std::string natpmp_reply(std::uint8_t opcode, std::uint16_t result, const std::string& body) {
    // The braces list two characters, so the leading zero byte is kept as the version.
    std::string reply{'\0', static_cast<char>(opcode)};
    reply += static_cast<char>(result >> 8);
    reply += static_cast<char>(result & 0xff);
    // The explicit length keeps the zero bytes, at which a string built from a plain literal would
    // stop. 0x00001000 is 4096.
    reply += std::string("\0\0\x10\0", 4);  // epoch 4096
    return reply + body;
}
// High byte first, the network order: 27820 is 0x6CAC and becomes 6C AC.
std::string be16(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; }
// The high half goes first as well: 3600 gives 00 00 0E 10.
std::string be32(std::uint32_t v) { return be16(static_cast<std::uint16_t>(v >> 16)) + be16(static_cast<std::uint16_t>(v)); }

// A complete 12-byte answer: 8 bytes of header and the 4 address bytes. Opcode 128 marks it as the
// reply to request opcode 0.
const std::string kPublicAddress = natpmp_reply(128, 0, std::string("\x2c\x1f\x07\x01", 4));  // 44.31.7.1

struct NatpmpCase {
    const char* name;
    std::function<std::string(const std::string&)> mapping_reply;  // to the mapping request
    bool expect_mapped;
    const char* reason;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter by name
// in its output, instead of dumping the bytes of the struct.
void PrintTo(const NatpmpCase& c, std::ostream* out) { *out << c.name; }

class HostileNatpmp : public ::testing::TestWithParam<NatpmpCase> {};

// Each case has a loopback address of its own, so the cases may run side by side on the fixed port.
std::string case_address(const char* name) {
    // The last octet falls between 1 and 250, so it is never 0 or 255.
    return "127.0.53." + std::to_string(1 + std::hash<std::string>{}(name) % 250);
}

// The gateway first answers the address request properly, so that the search succeeds, and turns
// hostile only for the mapping request. What is checked is therefore map_udp() and not the search.
// The handler may hold the case by reference because the parameter outlives the local server.
TEST_P(HostileNatpmp, GivesAReasonAndNoMapping) {
    const NatpmpCase& c = GetParam();
    const std::string address = case_address(c.name);
    FakeServer gateway(SOCK_DGRAM, address.c_str(), 5351, [&c](const std::string& request) -> std::string {
        // The address request is two bytes long with opcode 0; anything else goes to the reply of
        // the case.
        if (request.size() == 2 && request[1] == 0) {
            return kPublicAddress;
        }
        return c.mapping_reply(request);
    });
    RouterOptions options;
    options.wait_ms = 400;
    options.natpmp_gateway = address;
    RouterFound found = find_natpmp_router(options);
    // Stops here when no router was found, since the calls below would go through a null pointer.
    ASSERT_TRUE(found.router) << found.reason;
    const auto began = std::chrono::steady_clock::now();
    const MappingAnswer answer = found.router->map_udp(27820, 27820, 3600, "test");
    // Holds for each case, the silent one included, so the client has to give up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_EQ(answer.mapped, c.expect_mapped);
    EXPECT_EQ(answer.reason, c.reason);
}

// A well-formed success reply of 16 bytes: 8 of header, two ports of 2 bytes each and a 4-byte
// lifetime. Opcode 129 is 128 plus the mapping request's 1. The cases start from this and spoil
// one thing at a time.
std::string mapping(std::uint16_t internal, std::uint16_t external, std::uint32_t lifetime) {
    return natpmp_reply(129, 0, be16(internal) + be16(external) + be32(lifetime));
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores. The truncated case keeps 9 of 16 bytes. The last case is the one that expects a
// mapping: surplus bytes after a valid reply and a huge lifetime do not make it bad.
INSTANTIATE_TEST_SUITE_P(
    Replies, HostileNatpmp,
    ::testing::Values(
        NatpmpCase{"silence", [](const std::string&) { return std::string(); }, false, "no_answer"},
        NatpmpCase{"truncated", [](const std::string&) { return mapping(27820, 27820, 3600).substr(0, 9); }, false,
                   "bad_answer"},
        NatpmpCase{"wrong_version",
                   [](const std::string&) {
                       std::string r = mapping(27820, 27820, 3600);
                       // Byte 0 is the version. The rest of the reply stays correct, so the
                       // refusal can only come from this byte.
                       r[0] = 2;
                       return r;
                   },
                   false, "bad_answer"},
        NatpmpCase{"address_reply_to_mapping", [](const std::string&) { return kPublicAddress + "\0\0\0\0"; },
                   false, "bad_answer"},
        NatpmpCase{"another_internal_port", [](const std::string&) { return mapping(5000, 27820, 3600); }, false,
                   "bad_answer"},
        NatpmpCase{"zero_lifetime", [](const std::string&) { return mapping(27820, 27820, 0); }, false,
                   "bad_answer"},
        NatpmpCase{"not_authorized", [](const std::string&) { return natpmp_reply(129, 2, std::string(8, '\0')); },
                   false, "router_refused"},
        NatpmpCase{"huge_datagram",
                   [](const std::string&) { return mapping(27820, 40000, 0xFFFFFFFFu) + std::string(1200, 'x'); },
                   true, ""}),
    [](const ::testing::TestParamInfo<NatpmpCase>& param_info) { return std::string(param_info.param.name); });

TEST(HostileNatpmpGateway, SilentGatewayIsNoRouterWithinTheBound) {
    // The port is bound, so the system sends no port unreachable message that could end the wait
    // early. The search has to finish by its own timeout, here 500 ms, with 1500 ms as the limit.
    FakeServer gateway(SOCK_DGRAM, "127.0.54.1", 5351, [](const std::string&) { return std::string(); });
    RouterOptions options;
    options.wait_ms = 500;
    options.natpmp_gateway = "127.0.54.1";
    const auto began = std::chrono::steady_clock::now();
    const RouterFound found = find_natpmp_router(options);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));
    EXPECT_FALSE(found.router);
    EXPECT_EQ(found.reason, "no_router");
}

// The reply differs from the request in two ways that are treated differently: the router's choice
// of external port 40000 is taken over, while its lifetime of 4294967295 seconds is cut to the
// 3600 asked for.
TEST(HostileNatpmpGateway, HugeLifetimeIsCutToTheLeaseAskedFor) {
    FakeServer gateway(SOCK_DGRAM, "127.0.54.2", 5351, [](const std::string& request) {
        return request.size() == 2 ? kPublicAddress : mapping(27820, 40000, 0xFFFFFFFFu);
    });
    RouterOptions options;
    options.natpmp_gateway = "127.0.54.2";
    RouterFound found = find_natpmp_router(options);
    ASSERT_TRUE(found.router);
    const MappingAnswer answer = found.router->map_udp(27820, 27820, 3600, "test");
    EXPECT_TRUE(answer.mapped);
    EXPECT_EQ(answer.external_port, 40000);
    EXPECT_EQ(answer.lease_seconds, 3600u);
}

// UPnP: a gateway whose description and control answers come from the test.
const char* kDescription =
    "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
    "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
    "<controlURL>/ctl</controlURL><eventSubURL>/evt</eventSubURL><SCPDURL>/scpd.xml</SCPDURL>"
    "</service></serviceList></device></deviceList></device></deviceList></device></root>";

// Builds a well-formed success response that echoes the action asked for, so a case built on it is
// odd only in its fields.
std::string soap(const std::string& action, const std::string& fields) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<u:" + action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" + fields +
           "</u:" + action + "Response></s:Body></s:Envelope>";
}

using UpnpAnswer = std::function<std::string(const std::string& action)>;

// Returned as a temporary that C++17 builds directly in the caller's variable. That is required,
// because the serving thread holds this and the atomic member makes the class impossible to move.
// The description and control function are copied into the handler, so the arguments may go away.
FakeServer upnp_gateway(const std::string& description, UpnpAnswer control) {
    return FakeServer(SOCK_STREAM, "127.0.0.1", 0, [description, control](const std::string& request) {
        if (request.rfind("GET", 0) == 0) {
            return description;
        }
        // The action is the part of the SOAPAction header between # and the closing quote:
        // "...WANIPConnection:1#AddPortMapping" gives AddPortMapping. Without a # the control
        // function gets an empty string.
        const auto at = request.find("#");
        const auto end = request.find('"', at);
        return control(at == std::string::npos ? std::string() : request.substr(at + 1, end - at - 1));
    });
}

std::string url(const FakeServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()) + "/desc.xml"; }

TEST(HostileUpnpGateway, MalformedDescriptionIsNoRouter) {
    // An unclosed document, 200000 opening brackets, and binary data whose explicit length keeps
    // its leading zero byte. For each one some reason must be given, but the test does not fix the
    // word.
    for (const std::string& description :
         {std::string("<root><device><serviceList><service><controlURL>"), std::string(200000, '<'),
          std::string("\0\xff\xfe garbage", 12)}) {
        FakeServer server = upnp_gateway(description, [](const std::string&) { return std::string(); });
        RouterOptions options;
        options.upnp_description_url = url(server);
        const RouterFound found = find_upnp_router(options);
        EXPECT_FALSE(found.router);
        EXPECT_FALSE(found.reason.empty());
    }
}

TEST(HostileUpnpGateway, BadControlAnswersGiveNoMapping) {
    // A row gives the gateway's control answers and what each of the calls made below must then
    // report.
    struct Case {
        const char* name;
        UpnpAnswer control;
        const char* address_reason;  // of external_address(); empty when known
        const char* mapping_reason;
        // Gone when the answer could be read but does not show our mapping; unknown when it could
        // not be read at all.
        MappingHeld held;
    };
    const std::string other_client = soap("GetSpecificPortMappingEntry",
                                          "<NewInternalPort>27820</NewInternalPort><NewInternalClient>127.0.0.99"
                                          "</NewInternalClient><NewEnabled>1</NewEnabled>"
                                          "<NewPortMappingDescription>x</NewPortMappingDescription>"
                                          "<NewLeaseDuration>0</NewLeaseDuration>");
    const std::vector<Case> cases{
        {"huge_fields",
         [](const std::string& action) {
             // Sent for whatever action is asked: an address of 100000 digits and a port of 5000
             // digits, which fits no integer type.
             return soap(action, "<NewExternalIPAddress>" + std::string(100000, '9') + "</NewExternalIPAddress>"
                                 "<NewInternalClient>" + std::string(100000, '1') + "</NewInternalClient>"
                                 "<NewInternalPort>" + std::string(5000, '7') + "</NewInternalPort>");
         },
         "bad_answer", "port_taken", MappingHeld::gone},
        {"mapping_for_another_address",
         [other_client](const std::string& action) {
             // The address is answered correctly here, so the external address is known and only
             // the mapping may fail.
             if (action == "GetExternalIPAddress") {
                 return soap(action, "<NewExternalIPAddress>44.31.7.1</NewExternalIPAddress>");
             }
             if (action == "GetSpecificPortMappingEntry") {
                 return other_client;
             }
             // Other actions get an empty success. The row still expects port_taken, so a friendly
             // reply alone does not count as a mapping.
             return soap(action, "");
         },
         "", "port_taken", MappingHeld::gone},
        {"garbage", [](const std::string&) { return std::string("<<<not xml"); }, "bad_answer", "router_refused",
         MappingHeld::unknown},
    };
    for (const Case& c : cases) {
        FakeServer server = upnp_gateway(kDescription, c.control);
        RouterOptions options;
        options.upnp_description_url = url(server);
        RouterFound found = find_upnp_router(options);
        ASSERT_TRUE(found.router) << c.name << ": " << found.reason;
        const ExternalAddress external = found.router->external_address();
        EXPECT_EQ(external.reason, c.address_reason) << c.name;
        // An address is known exactly when no reason is given.
        EXPECT_EQ(external.known, std::string(c.address_reason).empty()) << c.name;
        const MappingAnswer answer = found.router->map_udp(27820, 27820, 3600, "test");
        EXPECT_FALSE(answer.mapped) << c.name;
        EXPECT_EQ(answer.reason, c.mapping_reason) << c.name;
        EXPECT_EQ(found.router->mapping_held(27820, 27820), c.held) << c.name;
        // Entries that are foreign or unreadable must not be listed as left over from this host.
        EXPECT_TRUE(found.router->left_mappings(27820, "test").empty()) << c.name;
    }
}

}  // namespace
}  // namespace tirramund::platform
