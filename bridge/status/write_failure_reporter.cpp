/*
 * Reports a file's write trouble when it starts, changes or ends, not at each failed attempt.
 * replace writes a file and passes the outcome to note, which compares it with the failing_ list
 * and calls say only on a change.
 */
#include "bridge/status/write_failure_reporter.hpp"

#include <algorithm>

#include "exchange/run_files.hpp"

namespace tirramund::bridge {

void WriteFailureReporter::note(std::string_view name, platform::FileError outcome) {
    const auto entry = std::find_if(failing_.begin(), failing_.end(), [&](const Failing& f) { return f.name == name; });
    if (outcome == platform::FileError::none) {
        // A file that was not failing stays silent, so normal writes print nothing.
        if (entry == failing_.end()) return;
        failing_.erase(entry);
        say("file_write_recovered name=" + std::string(name));
        return;
    }
    if (entry != failing_.end()) {
        if (entry->error == outcome) return;
        entry->error = outcome;
    } else {
        // With the list full, a further failing file gets no line, and none when it recovers
        // either.
        if (failing_.size() >= kWriteFailuresTracked) return;
        failing_.push_back({std::string(name), outcome});
    }
    say("file_write_failed name=" + std::string(name) + " error=" + std::string(platform::file_error_word(outcome)));
}

bool WriteFailureReporter::replace(const std::filesystem::path& target, std::string_view content) {
    platform::FileError error = platform::FileError::none;
    const bool written = exchange::atomic_replace(target, content, exchange::kBridgeTempSuffix, error);
    // Entries go by file name without directory, so equal names in two directories would share
    // one.
    note(target.filename().string(), written ? platform::FileError::none : error);
    return written;
}

bool replace_run_file(WriteFailureReporter* failures, const std::filesystem::path& target, std::string_view content) {
    // Without a reporter the write is the same, but its error is not reported.
    if (failures != nullptr) return failures->replace(target, content);
    return exchange::atomic_replace(target, content, exchange::kBridgeTempSuffix);
}

void WriteFailureReporter::say(const std::string& line) {
    if (error_stream_ != nullptr) {
        std::fprintf(error_stream_, "%s\n", line.c_str());
        std::fflush(error_stream_);
    }
    // The log may sit on the same full disk; its line is then lost, the standard error one is not.
    if (log_ != nullptr) log_->write(line);
}

}  // namespace tirramund::bridge
