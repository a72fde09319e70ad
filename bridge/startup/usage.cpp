/*
 * Builds the text for --help and the hint printed after an argument error, both starting from the
 * same usage line. help_requested scans the raw arguments before they are parsed into pairs, since
 * --help has no value. kOptions feeds only the help text, so a change to the options or their
 * defaults must be repeated there by hand.
 */
#include "bridge/startup/usage.hpp"

namespace tirramund::bridge {
namespace {

struct OptionHelp {
    std::string_view name;
    std::string_view meaning;
};

// Every option start-up reads, in the order of its checks.
constexpr OptionHelp kOptions[] = {
    {"--role host|client", "required: host the session or join one"},
    {"--address ADDRESS", "host: local address to bind (default 127.0.0.1, 0.0.0.0 binds all); client: the host"},
    {"--run-dir DIR", "required: the run directory shared with the game"},
    {"--port PORT", "UDP port, 1 to 65535 (default 27820)"},
    {"--port-mapping 0|1", "host: ask the router to map the port for players outside the network (default 1)"},
    {"--watch-pid PID", "process id of the game to watch; stop when it exits"},
    {"--watch-exe PATH", "full path of that game's executable (given with --watch-pid)"},
    {"--name NAME", "player name, at most 256 bytes (default Player)"},
    {"--code CODE", "access code the host checks, at most 256 bytes (default empty: an open host, never mapped)"},
    {"--fingerprint TEXT", "mod fingerprint both sides must share, 1 to 256 bytes (default tirramund-lua-bridge-v1)"},
    {"--identity TOKEN", "player identity, 16 to 256 bytes (default: identity.txt in the run directory)"},
    {"--lobby 0|1", "1 turns on the clan seat lobby (default 0)"},
    {"--help", "print this text and exit"},
};

// The longest name above has 18 characters, so at least three spaces part it from its meaning.
constexpr std::size_t kNameColumn = 21;

}  // namespace

bool help_requested(std::span<const platform::ProgramArgument> arguments) {
    // Only even positions hold names: in "--name --help" the second word is a value and does not
    // count.
    for (std::size_t index = 0; index < arguments.size(); index += 2) {
        const platform::ProgramArgument& name = arguments[index];
        if (name.text && *name.text == "--help") return true;
    }
    return false;
}

std::string help_text() {
    std::string text(kUsageLine);
    text += '\n';
    for (const OptionHelp& option : kOptions) {
        text += "  ";
        text += option.name;
        // A name of 21 characters or more gets one space, because the unsigned subtraction would
        // wrap.
        text.append(option.name.size() < kNameColumn ? kNameColumn - option.name.size() : 1, ' ');
        text += option.meaning;
        text += '\n';
    }
    return text;
}

std::string usage_hint() { return std::string(kUsageLine) + " (bridge --help lists the options)"; }

}  // namespace tirramund::bridge
