#pragma once
// The game's files in the run directory as the bridge last read them. A name is read again only
// when the directory reported a change to it (or could not say what changed), so an idle bridge
// opens nothing; a read gives exactly what reading the file now would give, because the writers
// replace files whole and every replace is reported. An empty read (missing, unreadable or over
// the cap) is read again at the latest a second later, so a passing failure to open cannot hold
// a stale empty content.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/directory_watch.hpp"

namespace tirramund::bridge {

inline constexpr std::int64_t kEmptyRereadNs = 1'000'000'000;

class RunFileCache {
public:
    explicit RunFileCache(std::filesystem::path run_dir) : run_dir_(std::move(run_dir)) {}

    // Once per pass: what changed since the last pass, and the time.
    void note(const platform::DirectoryChanges& changes, std::int64_t now_ns);
    // The content of the file `name` (bounded as exchange reads are).
    const std::string& read(std::string_view name);
    // Reads made since construction (each one an open of the file).
    std::uint64_t reads() const { return reads_; }

private:
    struct Entry {
        std::string content;
        bool stale = true;
        std::int64_t read_ns = 0;
    };

    std::filesystem::path run_dir_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::int64_t now_ns_ = 0;
    std::uint64_t reads_ = 0;
};

}  // namespace tirramund::bridge
