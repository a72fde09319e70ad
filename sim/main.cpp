// tirramund-sim: one stand-in game process. It lays out the game image and a world, loads the
// stand-in scripting host and runs a Lua script on the game thread; the script loads the native
// module with package.loadlib and calls its exports like the mod's scripts do.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "sim/host/host_marker.hpp"
#include "sim/lua/lua_runner.hpp"
#include "sim/lua/scenario.hpp"
#include "sim/lua/stderr_capture.hpp"

namespace {

using namespace tirramund::sim;

constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: tirramund-sim --module <native module> [--host <scripting host> | --no-host] [--damaged-host]\n"
    "                     <script.lua> [script arguments...]\n";

struct Options {
    std::string module_path;
    std::string host_path;
    bool no_host = false;
    bool damaged_host = false;
    std::string script;
    std::vector<std::string> script_arguments;
};

bool parse(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--module" && i + 1 < argc) {
            options.module_path = argv[++i];
        } else if (word == "--host" && i + 1 < argc) {
            options.host_path = argv[++i];
        } else if (word == "--no-host") {
            options.no_host = true;
        } else if (word == "--damaged-host") {
            options.damaged_host = true;
        } else if (word.starts_with("--")) {
            return false;
        } else {
            break;
        }
    }
    if (i >= argc) return false;
    options.script = argv[i++];
    for (; i < argc; ++i) options.script_arguments.emplace_back(argv[i]);
    return !options.module_path.empty() && (options.no_host || !options.host_path.empty());
}

// A copy of the host file in a fresh directory with one byte of its marker changed: it still loads,
// but its digest is not the pinned one.
std::filesystem::path damaged_copy(const std::filesystem::path& original, std::filesystem::path& directory) {
    std::ifstream in(original, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = bytes.find(kHostMarker);
    if (!in.good() && !in.eof()) return {};
    if (at == std::string::npos) return {};
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    std::string pattern = (std::filesystem::temp_directory_path() / "tirramund-sim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    directory = pattern;
    const std::filesystem::path copy = directory / original.filename();
    std::ofstream out(copy, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? copy : std::filesystem::path();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    int exit_code = 0;
    std::filesystem::path temporary_directory;
    {
        StderrCapture capture;
        // Never destroyed: threads the module started may still look at the game when main ends.
        Scenario* made = nullptr;
        try {
            made = new Scenario;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "tirramund-sim: %s\n", failure.what());
            return 1;
        }
        Scenario& scenario = *made;
        scenario.module_path = options.module_path;
        scenario.stderr_capture = &capture;
        scenario.image.publish_as_main();
        scenario.world.make_current();

        std::string error;
        if (!options.no_host) {
            std::filesystem::path host = options.host_path;
            if (options.damaged_host) host = damaged_copy(host, temporary_directory);
            if (host.empty()) {
                error = "damaged copy of the scripting host could not be made";
            } else if (dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
                const char* reason = dlerror();
                error = std::string("scripting host did not load: ") + (reason != nullptr ? reason : "");
            } else {
                scenario.host_path = host.string();
            }
        }
        if (error.empty()) {
            try {
                scenario.game_thread.run(
                    [&] { error = run_scenario_script(scenario, options.script, options.script_arguments); });
            } catch (const std::exception& failure) {
                error = failure.what();
            }
        }
        if (!error.empty()) {
            std::fprintf(stderr, "tirramund-sim: %s\n", error.c_str());
            exit_code = 1;
        }
        std::fflush(stdout);
        // The capture's destructor hands the captured text to the real standard error.
    }
    if (!temporary_directory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporary_directory, ignored);
    }
    // Like a game process, end without unloading modules under threads they may have started.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exit_code);
}
