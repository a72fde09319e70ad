// The overlapped directory watch on a real directory: each way of changing a file names it (after a
// short wait: the system reports asynchronously), other names do not, a drained watch is quiet, and
// a directory that cannot be watched answers "anything".
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/directory_watch.hpp"
#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::DirectoryChanges;
using tirramund::platform::DirectoryWatch;
using tirramund::windows_tests::Checks;
using tirramund::windows_tests::in_scratch_directory;

bool write_file(const fs::path& path, const std::string& content) {
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

// What the watch reports within two seconds, until it names the expected file.
DirectoryChanges changes_naming(DirectoryWatch& watch, const char* name) {
    DirectoryChanges seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!seen.includes(name) && std::chrono::steady_clock::now() < deadline) {
        seen.merge(watch.take_changes());
        if (!seen.includes(name)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
}

// What arrives within a quarter of a second.
DirectoryChanges changes_after_settling(DirectoryWatch& watch) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return watch.take_changes();
}

void check_changes(Checks& checks, const fs::path& run) {
    TIRRAMUND_CHECK(checks, write_file(run / L"stop.request", "before"));
    DirectoryWatch watch(run);
    TIRRAMUND_CHECK(checks, watch.watching());
    TIRRAMUND_CHECK(checks, !changes_after_settling(watch).any());

    TIRRAMUND_CHECK(checks, write_file(run / L"stop.request", "rewritten"));
    DirectoryChanges changes = changes_naming(watch, "stop.request");
    TIRRAMUND_CHECK(checks, changes.includes("stop.request"));
    TIRRAMUND_CHECK(checks, !changes.unknown());
    TIRRAMUND_CHECK(checks, !changes.includes("local-pose.tsv"));
    changes_after_settling(watch);

    TIRRAMUND_CHECK(checks, write_file(run / L"local-pose.tsv.native-tmp", "1\n"));
    std::error_code error;
    fs::rename(run / L"local-pose.tsv.native-tmp", run / L"local-pose.tsv", error);
    TIRRAMUND_CHECK(checks, !error);
    changes = changes_naming(watch, "local-pose.tsv");
    TIRRAMUND_CHECK(checks, changes.includes("local-pose.tsv"));
    TIRRAMUND_CHECK(checks, !changes.includes("local-clock.tsv"));
    changes_after_settling(watch);

    fs::remove(run / L"stop.request", error);
    TIRRAMUND_CHECK(checks, changes_naming(watch, "stop.request").includes("stop.request"));

    // A non-ASCII name comes back as UTF-8.
    TIRRAMUND_CHECK(checks, write_file(run / L"r\u00e9sum\u00e9.txt", ""));
    TIRRAMUND_CHECK(checks, changes_naming(watch, "r\xc3\xa9sum\xc3\xa9.txt").includes("r\xc3\xa9sum\xc3\xa9.txt"));
    changes_after_settling(watch);
    TIRRAMUND_CHECK(checks, !watch.take_changes().any());
}

void check_unwatchable(Checks& checks, const fs::path& run) {
    DirectoryWatch missing(run / L"no-such-run");
    TIRRAMUND_CHECK(checks, !missing.watching());
    TIRRAMUND_CHECK(checks, missing.take_changes().unknown());
    TIRRAMUND_CHECK(checks, missing.take_changes().includes("stop.request"));
}

}  // namespace

int main() {
    Checks checks;
    in_scratch_directory(checks, L"tirramund-directory-watch", [&](const fs::path& run) {
        check_changes(checks, run);
        check_unwatchable(checks, run);
    });
    return checks.finish();
}
