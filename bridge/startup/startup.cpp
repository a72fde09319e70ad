/*
 * Turns the command line into a StartupState whose transport is already open, or throws:
 * ArgumentError for options it cannot accept, StartupError when the system refuses a step. Role,
 * address, port and port mapping are checked before the run directory is created, so a refusal
 * there leaves the disk untouched. The directory must exist before the stop request, the log and
 * the identity file are handled in it. The transport is opened last, from the finished
 * configuration.
 */
#include "bridge/startup/startup.hpp"

#include <system_error>

#include "bridge/transport/identity.hpp"
#include "exchange/file_names.hpp"
#include "exchange/run_files.hpp"
#include "exchange/unicode.hpp"

namespace tirramund::bridge {
namespace {

namespace fs = std::filesystem;

// Fixed here so that numbers parse alike where unsigned long has 64 bits.
constexpr std::uint64_t kUnsignedLongMax = 4294967295u;  // unsigned long on Windows
constexpr std::uint32_t kPortMax = 65535;

// Names and values both pass through here, so the code after it can rely on valid UTF-8.
std::string checked_utf8(const platform::ProgramArgument& argument) {
    if (!argument.text || !exchange::is_valid_utf8(*argument.text)) throw ArgumentError("argument_unicode");
    return *argument.text;
}

// The fallback is for an absent option only. One given with an empty value stays empty, so a host
// started with an empty --address is refused instead of getting the default.
std::string option(const OptionMap& options, std::string_view name, std::string_view fallback = {}) {
    const auto found = options.find(name);
    return found == options.end() ? std::string(fallback) : found->second;
}

// Goes through char8_t because a path built from plain char is read in the native narrow encoding,
// which on Windows need not be UTF-8.
fs::path path_from_utf8(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string path_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

[[noreturn]] void file_system_failure(std::string_view operation, const fs::path& path, const std::error_code& error) {
    throw StartupError(std::string(operation) + ": " + error.message() + ": \"" + path_text(path) + "\"");
}

// Spelled out so the result does not depend on the locale and a negative char is no problem, as it
// would be with std::isspace.
bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The range check comes before the narrowing cast; 65537 would otherwise turn into port 1.
std::uint16_t parse_port(std::string_view text) {
    const std::uint32_t port = parse_unsigned_long(text);
    if (port == 0 || port > kPortMax) throw ArgumentError("port_range");
    return static_cast<std::uint16_t>(port);
}

// Step 9: --identity, else identity.txt as it stands, else a new one written there.
std::string obtain_identity(const OptionMap& options, const fs::path& run_dir) {
    // An identity given as an option is used for this run and not written to the file.
    std::string identity = option(options, "--identity");
    if (!identity.empty()) return identity;
    const fs::path file = run_dir / exchange::file_names::kIdentity;
    identity = exchange::read_whole_file(file);
    if (!identity.empty()) return identity;
    identity = generate_identity();
    // A new identity that cannot be stored ends the start, since the next run would otherwise
    // generate a different one.
    if (!exchange::atomic_replace(file, identity, exchange::kBridgeTempSuffix)) throw StartupError("identity_write");
    return identity;
}

}  // namespace

OptionMap parse_argument_pairs(std::span<const platform::ProgramArgument> arguments) {
    OptionMap options;
    for (std::size_t index = 0; index < arguments.size(); index += 2) {
        const platform::ProgramArgument& name = arguments[index];
        // Options come strictly in name and value pairs, so a bare flag or a name at the end
        // without its value is refused.
        if (index + 1 >= arguments.size() || !name.option_marker) throw ArgumentError("argument_pair");
        std::string value = checked_utf8(arguments[index + 1]);
        // When an option is repeated, the last value wins. Unknown names are stored too and simply
        // never looked up.
        options.insert_or_assign(checked_utf8(name), std::move(value));
    }
    return options;
}

// Follows std::stoul in base 10 with a 32-bit unsigned long: leading spaces, an optional sign,
// then digits up to the first other character, so "12ab" gives 12.
std::uint32_t parse_unsigned_long(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && is_c_space(text[position])) ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    if (position >= text.size() || text[position] < '0' || text[position] > '9')
        throw ArgumentError("invalid stoul argument");
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[position] - '0');
        if (magnitude > kUnsignedLongMax) {
            overflow = true;
            // Held at 4294967296, the next step is at most 42949672969, so 64 bits suffice for any
            // number of digits.
            magnitude = kUnsignedLongMax + 1;  // keeps consuming digits without growing
        }
    }
    // Judged on the magnitude before the sign is applied, so -4294967296 is out of range too.
    if (overflow) throw ArgumentError("stoul argument out of range");
    const auto value = static_cast<std::uint32_t>(magnitude);
    // A minus sign wraps modulo 2^32 as in stoul: "-1" becomes 4294967295, which parse_port then
    // rejects.
    return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

StartupState start_bridge(std::span<const platform::ProgramArgument> arguments) {
    // 1-4: the command line.
    const OptionMap options = parse_argument_pairs(arguments);
    StartupState state;
    state.role = option(options, "--role");
    if (state.role != kRoleHost && state.role != kRoleClient) throw ArgumentError("role_host_or_client_required");
    state.is_host = state.role == kRoleHost;
    // Only a host has a default address; a client without one fails the check below.
    state.address = option(options, "--address", state.is_host ? kDefaultHostAddress : "");
    const std::string run_dir_text = option(options, "--run-dir");
    if (state.address.empty() || run_dir_text.empty()) throw ArgumentError("address_and_run_dir_required");
    state.port = parse_port(option(options, "--port", kDefaultPort));
    // Checked on both roles (one launcher passes both the same options); only a host maps.
    const std::string port_mapping = option(options, "--port-mapping", kDefaultPortMapping);
    if (port_mapping != "0" && port_mapping != "1") throw ArgumentError("port_mapping_0_or_1");
    state.port_mapping = state.is_host && port_mapping == "1";

    // 5: the run directory.
    state.run_dir = path_from_utf8(run_dir_text);
    std::error_code error;
    // A directory that already exists is no error, so a run directory can be used again.
    fs::create_directories(state.run_dir, error);
    if (error) file_system_failure("create_directories", state.run_dir, error);

    // 6: the watched game.
    if (options.contains("--watch-pid") || options.contains("--watch-exe")) {
        // Either option alone starts the watch. The missing one is passed on as process id 0 or an
        // empty path, and ProcessWatch::open decides whether that will do.
        const std::uint32_t pid = parse_unsigned_long(option(options, "--watch-pid", "0"));
        auto opened = platform::ProcessWatch::open(pid, path_from_utf8(option(options, "--watch-exe")));
        if (!opened.watch) throw StartupError(std::string(opened.error_word));
        state.watched_game = std::move(opened.watch);
    }

    // 7: a stop request left from an earlier run must not end this one.
    const fs::path stop_request = state.run_dir / exchange::file_names::kStopRequest;
    // A missing file gives false without setting the error, so the throw below is for a failed
    // query only.
    const bool stop_requested = fs::exists(stop_request, error);
    if (error) file_system_failure("exists", stop_request, error);
    if (stop_requested) {
        fs::remove(stop_request, error);
        if (error) file_system_failure("remove", stop_request, error);
    }

    // 8: bridge.log (a log that cannot be opened swallows its lines).
    state.log = BridgeLog::open(state.run_dir / exchange::file_names::kBridgeLog);

    // 9-11: the session configuration and the transport built from it.
    BridgeConfig config;
    config.player_name = option(options, "--name", kDefaultPlayerName);
    config.access_code = option(options, "--code");
    config.fingerprint = option(options, "--fingerprint", kDefaultFingerprint);
    // Needs the run directory from step 5, as the identity may be read from or written to it.
    config.identity = obtain_identity(options, state.run_dir);
    state.transport = std::make_unique<SessionTransport>(std::move(config));

    state.lobby_enabled = option(options, "--lobby") == "1";

    // 14-15: open and announce.
    const bool opened = state.is_host ? state.transport->open_host(state.address, state.port)
                                      : state.transport->open_client(state.address, state.port);
    if (!opened) throw StartupError(state.transport->last_error());
    // Written only once the transport is open, so this line in the log means the start succeeded.
    state.log.write("bridge_started role=" + state.role);
    return state;
}

}  // namespace tirramund::bridge
