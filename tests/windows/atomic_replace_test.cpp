// The run-file primitives on Windows: replace-existing rename, the two temporary suffixes, wide
// names, the read cap, and a replace that cannot happen leaving the old content whole.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/run_files.hpp"
#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::exchange::atomic_replace;
using tirramund::exchange::kBridgeReadCap;
using tirramund::exchange::kBridgeTempSuffix;
using tirramund::exchange::kNativeTempSuffix;
using tirramund::exchange::read_whole_file;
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
    TIRRAMUND_CHECK(checks, !fs::exists(run / L"remote-poses.tsv.tmp"));
    TIRRAMUND_CHECK(checks, !fs::exists(run / L"remote-poses.tsv.native-tmp"));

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
    TIRRAMUND_CHECK(checks, !atomic_replace(run / L"missing folder\\file.txt", "x", kBridgeTempSuffix));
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

}  // namespace

int main() {
    Checks checks;
    in_scratch_directory(checks, L"tirramund replace", [&](const fs::path& root) {
        check_replace(checks, root);
        check_wide_names(checks, root);
        check_failures(checks, root);
        check_read_cap(checks, root);
    });
    return checks.finish();
}
