#pragma once
// The bridge's start-up: command line, run directory, watched game, identity, session
// configuration, transport. Everything it keeps for the main loop is in StartupState.
//
// Order (the first failure ends the process with its word on standard error and exit code 2):
//  1. argument pairs        ("argument_pair", "argument_unicode")
//  2. role                  ("role_host_or_client_required")
//  3-4. address, run dir, port ("address_and_run_dir_required", "invalid stoul argument",
//                           "stoul argument out of range", "port_range"), router mapping
//                           ("port_mapping_0_or_1")
//  5. create the run directory
//  6. open the watched game ("watch_process_...")
//  7. remove an old stop.request
//  8. open bridge.log (unchecked)
//  9-10. identity from --identity, identity.txt, or a new one ("identity_write")
//  11. construct the transport ("enet_initialize", "config")
//  14. open the transport as host or client (its error word)
//  15. log "bridge_started role=<role>"
// The seat lobby and the loop's own state (12, 13) are built by the main loop as it starts;
// nothing in them can fail or be seen outside, so doing them there changes nothing observable.
// The host's router mapping starts there too, right after the start line.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bridge/status/bridge_log.hpp"
#include "bridge/transport/session_transport.hpp"
#include "platform/command_line.hpp"
#include "platform/process_watch.hpp"

namespace tirramund::bridge {

inline constexpr std::string_view kRoleHost = "host";
inline constexpr std::string_view kRoleClient = "client";
inline constexpr std::string_view kDefaultHostAddress = "127.0.0.1";
inline constexpr std::string_view kDefaultPort = "27820";
inline constexpr std::string_view kDefaultPortMapping = "1";

// A fatal start-up failure; the message is the whole text written to standard error.
class StartupError : public std::runtime_error {
public:
    explicit StartupError(const std::string& text) : std::runtime_error(text) {}
};

// A start-up failure caused by the command line itself: reported with the usage hint after its word.
class ArgumentError : public StartupError {
public:
    using StartupError::StartupError;
};

// Option name -> value, UTF-8. A later pair replaces an earlier one; unknown names are kept and
// ignored.
using OptionMap = std::map<std::string, std::string, std::less<>>;

// Walks the arguments two at a time. Raises "argument_pair" for a name without a value or not
// beginning with "--", "argument_unicode" for an argument that is not valid Unicode.
OptionMap parse_argument_pairs(std::span<const platform::ProgramArgument> arguments);

// Parses like an unsigned-long conversion where unsigned long is 32 bits (the product's home):
// leading white space and a sign are accepted, parsing stops at the first non-digit, a negative
// value wraps. Raises "invalid stoul argument" (no digits) or "stoul argument out of range"
// (magnitude above 4294967295).
std::uint32_t parse_unsigned_long(std::string_view text);

// What start-up hands the main loop.
struct StartupState {
    std::string role;  // "host" or "client"
    bool is_host = false;
    bool lobby_enabled = false;
    std::filesystem::path run_dir;
    std::string address;  // as bound (host) or connected to (client)
    std::uint16_t port = 0;
    bool port_mapping = false;  // host: ask the router for a mapping (--port-mapping 1)
    BridgeLog log;
    std::optional<platform::ProcessWatch> watched_game;  // none when no watch was asked for
    std::unique_ptr<SessionTransport> transport;          // open
};

// Runs start-up to the end (the transport open and the start line logged). Raises StartupError
// (or the transport's construction errors, whose message is the word) on the first failure.
StartupState start_bridge(std::span<const platform::ProgramArgument> arguments);

}  // namespace tirramund::bridge
