// The Windows path rules the stub relies on: which override paths are absolute, UTF-8 to path
// conversion, the stub's own directory and the bundled interpreter.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/bundled_python.hpp"
#include "platform/path_text.hpp"
#include "platform/program_location.hpp"
#include "tests/windows/check.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::windows_tests::Checks;
namespace platform = tirramund::platform;

// The table pins two absolute forms: a letter, a colon and a separator, or two separators followed
// by a name, with either slash. "C:pythonw.exe" is not absolute because Windows resolves it
// against the current directory of drive C, and "\Python\pythonw.exe" is not because it depends on
// the current drive.
void check_absolute_rule(Checks& checks) {
    struct Case {
        const wchar_t* path;
        bool absolute;
    };
    const std::vector<Case> cases = {
        {L"C:\\Python\\pythonw.exe", true}, {L"c:/Python/pythonw.exe", true}, {L"\\\\server\\share\\py.exe", true},
        {L"//server/share/py.exe", true},   {L"C:pythonw.exe", false},        {L"C:", false},
        {L"\\Python\\pythonw.exe", false},  {L"python\\pythonw.exe", false},  {L"pythonw.exe", false},
        {L"", false},                       {L"1:\\x", false},                {L"\\\\", false},
        {L"\\\\\\Python\\pythonw.exe", false},
    };
    for (const Case& entry : cases) {
        if (!TIRRAMUND_CHECK(checks, platform::is_absolute_path(entry.path) == entry.absolute)) {
            std::printf("  path: %ls\n", entry.path);
        }
    }
}

void check_utf8(Checks& checks) {
    // Four two-byte sequences become four letters: D0 B8, for one, gives 0x10 * 64 + 0x38 =
    // U+0438.
    TIRRAMUND_CHECK(checks, platform::path_from_utf8("C:\\\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0\\py.exe").native() ==
                                L"C:\\\u0438\u0433\u0440\u0430\\py.exe");
    // One invalid byte empties the whole result; merely dropping it would name a different path,
    // "python".
    TIRRAMUND_CHECK(checks, platform::path_from_utf8("py\xFFthon").empty());
    // An overlong form: U+002F, the slash, spelled in two bytes, which UTF-8 forbids.
    TIRRAMUND_CHECK(checks, platform::path_from_utf8("\xC0\xAF").empty());
    // The three-byte spelling of U+D800, a lone surrogate and so not a valid character.
    TIRRAMUND_CHECK(checks, platform::path_from_utf8("\xED\xA0\x80").empty());
}

void check_locations(Checks& checks) {
    std::wstring own(32768, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    const auto directory = platform::executable_directory();
    TIRRAMUND_CHECK(checks, directory.has_value() && *directory == fs::path(own).parent_path());
    // native() compares the text itself, so forward slashes would fail here although fs::path
    // equality accepts them.
    TIRRAMUND_CHECK(checks, platform::bundled_python_interpreter().native() == L"runtime\\python\\pythonw.exe");
}

}  // namespace

int main() {
    Checks checks;
    check_absolute_rule(checks);
    check_utf8(checks);
    check_locations(checks);
    return checks.finish();
}
