#pragma once
// Tells, without waiting and without touching the files, which names in one directory changed since
// the last look: inotify on Linux, an overlapped ReadDirectoryChangesW on Windows. A reader that polls
// files at a cadence asks first and opens only what changed. Where the system cannot say (no watch
// could be made, the watch was lost, its queue overflowed) the answer is "everything may have
// changed", so the caller falls back to its timed reads and never misses a file.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::platform {

// The names that changed between two looks. Beyond the bound (or when the system lost count) it holds
// "anything", which answers yes for every name.
class DirectoryChanges {
public:
    static constexpr std::size_t kMaxNames = 64;

    static DirectoryChanges anything() {
        DirectoryChanges changes;
        changes.anything_ = true;
        return changes;
    }

    void add(std::string_view name);
    void merge(const DirectoryChanges& other);
    // Yes for a name created, written, renamed to or from, or removed; and for every name when unknown.
    bool includes(std::string_view name) const;
    bool any() const { return anything_ || !names_.empty(); }
    bool unknown() const { return anything_; }

private:
    bool anything_ = false;
    std::vector<std::string> names_;
};

class DirectoryWatch {
public:
    // Starts watching at once; a directory that cannot be watched gives a watch that always answers
    // "anything" (watching() false).
    explicit DirectoryWatch(const std::filesystem::path& directory);
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    bool watching() const;
    // The changes queued since the last call; never blocks.
    DirectoryChanges take_changes();

private:
    struct System;  // the descriptor or handle and its buffer, per system
    std::unique_ptr<System> system_;
};

}  // namespace tirramund::platform
