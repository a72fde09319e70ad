/*
 * Keeps each file's last content and reopens it only once marked stale. Call note before the
 * pass's reads: it marks the entries and sets the time that read stamps on them.
 */
#include "bridge/loop/run_file_cache.hpp"

#include "exchange/run_files.hpp"

namespace tirramund::bridge {

void RunFileCache::note(const platform::DirectoryChanges& changes, std::int64_t now_ns) {
    now_ns_ = now_ns;
    for (auto& [name, entry] : entries_) {
        if (changes.includes(name)) entry.stale = true;
        // An empty read stamped at 5 s turns stale again at 6 s.
        if (entry.content.empty() && now_ns - entry.read_ns >= kEmptyRereadNs) entry.stale = true;
    }
}

const std::string& RunFileCache::read(std::string_view name) {
    auto found = entries_.find(name);
    if (found == entries_.end()) found = entries_.emplace(std::string(name), Entry{}).first;
    Entry& entry = found->second;
    if (entry.stale) {
        entry.content = exchange::read_whole_file(run_dir_ / name);
        entry.stale = false;
        entry.read_ns = now_ns_;
        ++reads_;
    }
    return entry.content;
}

}  // namespace tirramund::bridge
