#pragma once
// Says, once per file and kind of failure, that a run-directory write failed, and once that it
// succeeds again: "file_write_failed name=status.json error=no_space", then
// "file_write_recovered name=status.json". The writes themselves keep retrying as before; a full
// disk that refuses every write each pass yields one line per file, not one per pass.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/status/bridge_log.hpp"
#include "platform/file_error.hpp"

namespace tirramund::bridge {

// Files failing at once that are tracked; a further failing file goes unreported until one recovers.
inline constexpr std::size_t kWriteFailuresTracked = 64;

class WriteFailureReporter {
public:
    // Lines go to error_stream (standard error in the bridge) and to log; either may be null.
    WriteFailureReporter(std::FILE* error_stream, BridgeLog* log) : error_stream_(error_stream), log_(log) {}

    // The outcome of one write of the named file (its name in the run directory).
    void note(std::string_view name, platform::FileError outcome);
    // Replaces target whole (the bridge's atomic replace) and notes the outcome under its file name.
    bool replace(const std::filesystem::path& target, std::string_view content);

    // Files whose last write failed.
    std::size_t failing() const { return failing_.size(); }

private:
    struct Failing {
        std::string name;
        platform::FileError error;
    };
    void say(const std::string& line);

    std::FILE* error_stream_;
    BridgeLog* log_;
    std::vector<Failing> failing_;
};

// Replaces target whole, telling failures the outcome when given.
bool replace_run_file(WriteFailureReporter* failures, const std::filesystem::path& target, std::string_view content);

}  // namespace tirramund::bridge
