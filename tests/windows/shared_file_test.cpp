// Run files while the other side reads them: a reader holding the target open through the shared
// read must not keep the atomic replace from renaming over it (it keeps the old content whole, a
// later open sees the new), while the C runtime's own open, which does not share deleting, does;
// and replaces and reads racing on two threads never see a torn or empty file.
//
// Wine (8.0 and earlier at least) refuses to rename over any file that is open, whatever it
// shares, and lacks the extended rename that Windows uses for it; there the replace over a held
// reader must fail cleanly instead, leaving the old content whole.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "exchange/run_files.hpp"
#include "platform/shared_file.hpp"
#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::exchange::atomic_replace;
using tirramund::exchange::kBridgeTempSuffix;
using tirramund::exchange::kNativeTempSuffix;
using tirramund::exchange::read_whole_file;
using tirramund::platform::open_shared_for_reading;
using tirramund::platform::create_shared_for_writing;
using tirramund::platform::FileError;
using tirramund::windows_tests::Checks;
using tirramund::windows_tests::in_scratch_directory;

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::string read_rest(std::FILE* file) {
    std::string content;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, got);
    return content;
}

// What the replace needs of a held target: another opener may take it with delete access.
bool openable_for_delete(const fs::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

void check_held_reader(Checks& checks, const fs::path& run) {
    const fs::path target = run / L"presentation-ack.txt";
    const std::string old_content = "41\n" + std::string(20000, 'o');
    const std::string new_content = "42\n";
    TIRRAMUND_CHECK(checks, atomic_replace(target, old_content, kBridgeTempSuffix));
    std::FILE* held = open_shared_for_reading(target);
    TIRRAMUND_CHECK(checks, held != nullptr);
    if (held == nullptr) return;
    // Part of the old file read before the replace, the rest after it.
    char first[3] = {};
    TIRRAMUND_CHECK(checks, std::fread(first, 1, sizeof first, held) == sizeof first);

    const bool replaced = atomic_replace(target, new_content, kBridgeTempSuffix);
    if (!under_wine()) TIRRAMUND_CHECK(checks, replaced);
    TIRRAMUND_CHECK(checks, std::string(first, sizeof first) + read_rest(held) == old_content);
    if (replaced) {
        TIRRAMUND_CHECK(checks, read_whole_file(target, old_content.size()) == new_content);
    } else {
        std::printf("note: this system refuses to replace a file held open; checked that the old one stays\n");
        TIRRAMUND_CHECK(checks, read_whole_file(target, old_content.size()) == old_content);
    }
    std::fclose(held);
    if (!replaced) {
        TIRRAMUND_CHECK(checks, atomic_replace(target, new_content, kBridgeTempSuffix));
        TIRRAMUND_CHECK(checks, read_whole_file(target) == new_content);
    }
}

// The shared opens leave the file to others for reading, writing and deleting; the C runtime's
// read open withholds deleting, which is what used to make the replace over a read file fail.
void check_sharing(Checks& checks, const fs::path& run) {
    const fs::path target = run / L"remote-avatar-7.bin";
    TIRRAMUND_CHECK(checks, atomic_replace(target, "TRB1", kNativeTempSuffix));

    std::FILE* plain = _wfopen(target.c_str(), L"rb");
    TIRRAMUND_CHECK(checks, plain != nullptr);
    TIRRAMUND_CHECK(checks, !openable_for_delete(target));
    TIRRAMUND_CHECK(checks, !atomic_replace(target, "lost", kNativeTempSuffix));
    if (plain != nullptr) std::fclose(plain);
    TIRRAMUND_CHECK(checks, read_whole_file(target) == "TRB1");

    std::FILE* shared = open_shared_for_reading(target);
    TIRRAMUND_CHECK(checks, shared != nullptr);
    TIRRAMUND_CHECK(checks, openable_for_delete(target));
    // Even renaming the held file itself away and back is allowed.
    const fs::path aside = run / L"remote-avatar-7.bin.aside";
    TIRRAMUND_CHECK(checks, MoveFileExW(target.c_str(), aside.c_str(), 0) != FALSE);
    TIRRAMUND_CHECK(checks, MoveFileExW(aside.c_str(), target.c_str(), 0) != FALSE);
    if (shared != nullptr) std::fclose(shared);

    // A temporary file being written can be read and written by others meanwhile.
    const fs::path temporary = run / L"local-avatar.bin.native-tmp";
    FileError error = FileError::other;
    std::FILE* writing = create_shared_for_writing(temporary, error);
    TIRRAMUND_CHECK(checks, error == FileError::none);
    TIRRAMUND_CHECK(checks, writing != nullptr);
    const HANDLE other = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    TIRRAMUND_CHECK(checks, other != INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    if (writing != nullptr) std::fclose(writing);

    TIRRAMUND_CHECK(checks, open_shared_for_reading(run / L"no such file.bin") == nullptr);
    TIRRAMUND_CHECK(checks, open_shared_for_reading(run) == nullptr);
    TIRRAMUND_CHECK(checks, create_shared_for_writing(run / L"no such folder" / L"x.tmp", error) == nullptr);
    TIRRAMUND_CHECK(checks, error == FileError::not_found);
    // A new file is new: a plain file already at the name is refused and kept.
    TIRRAMUND_CHECK(checks, create_shared_for_writing(temporary, error) == nullptr);
    TIRRAMUND_CHECK(checks, error == FileError::exists);
}

// One thread replaces the file with two contents of different sizes by turns, the other reads it
// as fast as it can: every read is one of the two whole, never a mix, a part or nothing.
void check_racing(Checks& checks, const fs::path& run) {
    const fs::path target = run / L"remote-poses.tsv";
    const std::string first(3000, 'a');
    const std::string second = std::string(5000, 'b') + "\n";
    TIRRAMUND_CHECK(checks, atomic_replace(target, first, kBridgeTempSuffix));

    constexpr int kReplaces = 2000;
    std::atomic<bool> writing{true};
    int replaced = 0;
    int refused = 0;
    std::thread writer([&] {
        for (int index = 0; index < kReplaces; ++index) {
            if (atomic_replace(target, index % 2 == 0 ? second : first, kBridgeTempSuffix)) {
                ++replaced;
            } else {
                ++refused;
            }
        }
        writing = false;
    });
    int reads = 0;
    int bad_reads = 0;
    while (writing) {
        const std::string content = read_whole_file(target);
        ++reads;
        if (content != first && content != second) ++bad_reads;
    }
    writer.join();
    std::printf("racing: %d replaces, %d refused, %d reads\n", replaced, refused, reads);
    TIRRAMUND_CHECK(checks, bad_reads == 0);
    TIRRAMUND_CHECK(checks, reads > 0);
    TIRRAMUND_CHECK(checks, replaced > 0);
    if (!under_wine()) TIRRAMUND_CHECK(checks, refused == 0);
}

}  // namespace

int main() {
    Checks checks;
    in_scratch_directory(checks, L"tirramund shared files", [&](const fs::path& root) {
        check_held_reader(checks, root);
        check_sharing(checks, root);
        check_racing(checks, root);
    });
    return checks.finish();
}
