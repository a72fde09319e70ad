// The win32 file identity: the same file under different spellings and hard links, another file,
// a file replaced by rename, and paths that name nothing.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/run_files.hpp"
#include "platform/file_identity.hpp"
#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::file_identity;
using tirramund::windows_tests::Checks;
using tirramund::windows_tests::in_scratch_directory;

// The stream closes on return, so the content is written out before a caller asks for the file's
// identity.
void write_bytes(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// Only a to z change, as in 'g' - 'a' + 'A' = 'G'; the text is taken by value, so the caller's
// path keeps its case.
std::wstring upper(std::wstring text) {
    for (wchar_t& character : text) {
        if (character >= L'a' && character <= L'z') character = static_cast<wchar_t>(character - L'a' + L'A');
    }
    return text;
}

void check_same_file(Checks& checks, const fs::path& root) {
    const fs::path game = root / L"Game Folder\\Game-Win64-Shipping.exe";
    fs::create_directories(game.parent_path());
    write_bytes(game, "MZ game");
    const auto identity = file_identity(game);
    // Two empty optionals compare equal, so without this exit the comparisons below could pass
    // with every lookup failing.
    if (!TIRRAMUND_CHECK(checks, identity.has_value())) return;
    TIRRAMUND_CHECK(checks, file_identity(fs::path(upper(game.native()))) == identity);
    // generic_wstring turns the backslashes into forward slashes; make_preferred works on a copy,
    // leaving game unchanged.
    TIRRAMUND_CHECK(checks, file_identity(fs::path(game).make_preferred().generic_wstring()) == identity);
    TIRRAMUND_CHECK(checks, file_identity(root / L"Game Folder\\..\\Game Folder\\.\\Game-Win64-Shipping.exe") == identity);

    // A hard link is a second directory entry for one file, so the identities must match although
    // the names share nothing but the extension.
    const fs::path link = root / L"\u0441\u0441\u044b\u043b\u043a\u0430.exe";
    TIRRAMUND_CHECK(checks, CreateHardLinkW(link.c_str(), game.c_str(), nullptr) != 0);
    TIRRAMUND_CHECK(checks, file_identity(link) == identity);
}

void check_other_files(Checks& checks, const fs::path& root) {
    const fs::path first = root / L"first.exe";
    const fs::path second = root / L"second.exe";
    // Equal content and size rule out an identity derived from the bytes.
    write_bytes(first, "same bytes");
    write_bytes(second, "same bytes");
    const auto first_identity = file_identity(first);
    TIRRAMUND_CHECK(checks, first_identity.has_value());
    // Checked separately because an empty optional would also differ from first_identity and let
    // the next check pass.
    TIRRAMUND_CHECK(checks, file_identity(second).has_value());
    TIRRAMUND_CHECK(checks, file_identity(second) != first_identity);

    // Replacing a file by rename puts another file under the same name.
    TIRRAMUND_CHECK(checks, tirramund::exchange::atomic_replace(first, "new", tirramund::exchange::kBridgeTempSuffix));
    // The path is the one first_identity came from, so an identity built from the path alone would
    // fail the inequality below.
    const auto replaced = file_identity(first);
    TIRRAMUND_CHECK(checks, replaced.has_value());
    TIRRAMUND_CHECK(checks, replaced != first_identity);

    TIRRAMUND_CHECK(checks, !file_identity(root / L"missing.exe").has_value());
    TIRRAMUND_CHECK(checks, !file_identity(root / L"missing folder\\game.exe").has_value());
    TIRRAMUND_CHECK(checks, !file_identity(fs::path()).has_value());
}

}  // namespace

int main() {
    Checks checks;
    in_scratch_directory(checks, L"tirramund identity", [&](const fs::path& root) {
        check_same_file(checks, root);
        check_other_files(checks, root);
    });
    return checks.finish();
}
