// The bridge program: start-up, then the main loop until a stop path. Any failure that escapes
// either is reported as its word on standard error with exit code 2; an error in the command line
// is followed by the usage hint. `--help` prints the options and exits with code 0.

#include <cstdio>
#include <exception>

#include "bridge/startup/loop_runner.hpp"
#include "bridge/startup/startup.hpp"
#include "bridge/startup/usage.hpp"
#include "platform/command_line.hpp"

int main(int argc, char** argv) {
    try {
        const auto arguments = tirramund::platform::program_arguments(argc, argv);
        if (tirramund::bridge::help_requested(arguments)) {
            std::fputs(tirramund::bridge::help_text().c_str(), stdout);
            return 0;
        }
        tirramund::bridge::StartupState state = tirramund::bridge::start_bridge(arguments);
        return tirramund::bridge::run_bridge_loop(state);
    } catch (const tirramund::bridge::ArgumentError& error) {
        std::fputs(error.what(), stderr);
        std::fputc('\n', stderr);
        std::fputs(tirramund::bridge::usage_hint().c_str(), stderr);
        std::fputc('\n', stderr);
        return 2;
    } catch (const std::exception& error) {
        std::fputs(error.what(), stderr);
        std::fputc('\n', stderr);
        return 2;
    } catch (...) {
        std::fputs("unknown_error\n", stderr);
        return 2;
    }
}
