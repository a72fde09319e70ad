// The run-file primitives on Windows: replace-existing rename, the two temporary suffixes, wide
// names, the read cap, and a replace that cannot happen leaving the old content whole.
#include <windows.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "exchange/run_files.hpp"
#include "platform/shared_file.hpp"
#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::exchange::atomic_replace;
using tirramund::exchange::kBridgeReadCap;
using tirramund::exchange::kBridgeTempSuffix;
using tirramund::exchange::kNativeTempSuffix;
using tirramund::exchange::read_whole_file;
using tirramund::platform::create_shared_for_writing;
using tirramund::platform::FileError;
using tirramund::platform::open_shared_for_appending;
using tirramund::windows_tests::Checks;
using tirramund::windows_tests::in_scratch_directory;

void check_replace(Checks& checks, const fs::path& run) {
    const fs::path target = run / L"remote-poses.tsv";
    TIRRAMUND_CHECK(checks, atomic_replace(target, "first\n", kBridgeTempSuffix));
    TIRRAMUND_CHECK(checks, read_whole_file(target) == "first\n");
    // Replacing an existing file is the normal case for every exchange file.
    TIRRAMUND_CHECK(checks, atomic_replace(target, "second, longer content\n", kBridgeTempSuffix));
    TIRRAMUND_CHECK(checks, read_whole_file(target) == "second, longer content\n");
    TIRRAMUND_CHECK(checks, atomic_replace(target, "", kNativeTempSuffix));
    TIRRAMUND_CHECK(checks, fs::exists(target) && fs::file_size(target) == 0);
    // Nothing but the target is left: no temporary under any name.
    TIRRAMUND_CHECK(checks, std::distance(fs::directory_iterator(run), fs::directory_iterator()) == 1);

    const std::string binary("\x00\r\n\x1a\xff", 5);
    TIRRAMUND_CHECK(checks, atomic_replace(run / L"local-avatar.bin", binary, kNativeTempSuffix));
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"local-avatar.bin") == binary);
}

void check_wide_names(Checks& checks, const fs::path& root) {
    const fs::path run = root / L"\u0438\u0433\u0440\u0430 run";
    fs::create_directories(run);
    TIRRAMUND_CHECK(checks, atomic_replace(run / L"status.json", "{}\n", kBridgeTempSuffix));
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"status.json") == "{}\n");
}

void check_failures(Checks& checks, const fs::path& run) {
    FileError error = FileError::none;
    TIRRAMUND_CHECK(checks, !atomic_replace(run / L"missing folder\\file.txt", "x", kBridgeTempSuffix, error));
    TIRRAMUND_CHECK(checks, error == FileError::not_found);
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"no such file.txt").empty());

    // A target held open without delete sharing cannot be replaced; its content stays whole.
    const fs::path target = run / L"held.txt";
    TIRRAMUND_CHECK(checks, atomic_replace(target, "kept\n", kBridgeTempSuffix));
    const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    TIRRAMUND_CHECK(checks, held != INVALID_HANDLE_VALUE);
    TIRRAMUND_CHECK(checks, !atomic_replace(target, "lost\n", kBridgeTempSuffix));
    CloseHandle(held);
    TIRRAMUND_CHECK(checks, read_whole_file(target) == "kept\n");
    TIRRAMUND_CHECK(checks, atomic_replace(target, "replaced\n", kBridgeTempSuffix));
    TIRRAMUND_CHECK(checks, read_whole_file(target) == "replaced\n");
}

void check_read_cap(Checks& checks, const fs::path& run) {
    const std::string at_cap(kBridgeReadCap, 'a');
    TIRRAMUND_CHECK(checks, atomic_replace(run / L"cap.bin", at_cap, kBridgeTempSuffix));
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"cap.bin") == at_cap);
    TIRRAMUND_CHECK(checks, atomic_replace(run / L"cap.bin", at_cap + "b", kBridgeTempSuffix));
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"cap.bin").empty());
}

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// A folder at a read name reads as empty, a plain file at a new file's name is refused and kept,
// and a plain log appends.
void check_names_taken(Checks& checks, const fs::path& root) {
    const fs::path run = root / L"taken run";
    fs::create_directories(run / L"local-avatar.bin");
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"local-avatar.bin").empty());
    TIRRAMUND_CHECK(checks, atomic_replace(run / L"local-pose.tsv", "kept\n", kNativeTempSuffix));
    FileError error = FileError::none;
    std::FILE* refused = create_shared_for_writing(run / L"local-pose.tsv", error);
    TIRRAMUND_CHECK(checks, refused == nullptr && error == FileError::exists);
    if (refused != nullptr) std::fclose(refused);
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"local-pose.tsv") == "kept\n");
    for (int line = 0; line < 2; ++line) {
        std::FILE* log = open_shared_for_appending(run / L"client-errors.log", error);
        TIRRAMUND_CHECK(checks, log != nullptr && error == FileError::none);
        if (log == nullptr) continue;
        std::fputs("line\n", log);
        std::fclose(log);
    }
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"client-errors.log") == "line\nline\n");
}

// A symbolic link planted at a temporary, log or read name: the replace writes its own new file,
// the append and the read refuse the link, and the outside file keeps its content.
void check_planted_links(Checks& checks, const fs::path& root) {
    const fs::path run = root / L"links run";
    fs::create_directories(run);
    const fs::path outside = root / L"precious.txt";
    TIRRAMUND_CHECK(checks, atomic_replace(outside, "outside\n", kBridgeTempSuffix));
    const auto plant = [&](const fs::path& name) {
        CreateSymbolicLinkW(name.c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        const DWORD attributes = GetFileAttributesW(name.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    };
    if (!plant(run / L"status.json.tmp") || !plant(run / L"bridge.log") || !plant(run / L"local-pose.tsv")) {
        // Wine's CreateSymbolicLinkW (8.0) reports success and makes nothing; Windows makes them
        // unprivileged in developer mode, which a test machine has.
        if (under_wine()) {
            std::printf("note: Wine made no symbolic link; the link checks ran only on Windows\n");
        } else {
            TIRRAMUND_CHECK(checks, !"symbolic links could not be created (developer mode off?)");
        }
        return;
    }
    TIRRAMUND_CHECK(checks, atomic_replace(run / L"status.json", "{}\n", kBridgeTempSuffix));
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"status.json") == "{}\n");
    FileError error = FileError::none;
    std::FILE* log = open_shared_for_appending(run / L"bridge.log", error);
    TIRRAMUND_CHECK(checks, log == nullptr && error == FileError::link);
    if (log != nullptr) std::fclose(log);
    TIRRAMUND_CHECK(checks, read_whole_file(run / L"local-pose.tsv").empty());
    std::FILE* created = create_shared_for_writing(run / L"local-pose.tsv", error);
    TIRRAMUND_CHECK(checks, created == nullptr && error == FileError::exists);
    if (created != nullptr) std::fclose(created);
    TIRRAMUND_CHECK(checks, read_whole_file(outside) == "outside\n");
}

}  // namespace

int main() {
    Checks checks;
    in_scratch_directory(checks, L"tirramund replace", [&](const fs::path& root) {
        check_replace(checks, root);
        check_wide_names(checks, root);
        check_failures(checks, root);
        check_read_cap(checks, root);
        check_names_taken(checks, root);
        check_planted_links(checks, root);
    });
    return checks.finish();
}
