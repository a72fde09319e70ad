// The environment variable reader and the directory check on Windows: UTF-16 values, the length
// limit, directories, files and missing paths; and pinning the program's own module.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/environment.hpp"
#include "platform/module_pin.hpp"
#include "tests/windows/check.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::windows_tests::Checks;
namespace platform = tirramund::platform;

// The narrow and the wide constant must spell the same variable: the test sets it through the wide
// Windows call and reads it back by the narrow name.
constexpr const char* kName = "TIRRAMUND_ENVIRONMENT_TEST";
constexpr const wchar_t* kWideName = L"TIRRAMUND_ENVIRONMENT_TEST";

void check_variable(Checks& checks) {
    // A null value deletes the variable, so one inherited from the parent process cannot upset the
    // check for absence.
    SetEnvironmentVariableW(kWideName, nullptr);
    TIRRAMUND_CHECK(checks, !platform::environment_path(kName).has_value());
    SetEnvironmentVariableW(kWideName, L"C:\\run \u0438\u0433\u0440\u0430");
    const auto path = platform::environment_path(kName);
    TIRRAMUND_CHECK(checks, path.has_value() && path->native() == L"C:\\run \u0438\u0433\u0440\u0430");
    // Exactly kEnvironmentValueLimit characters, not counting the terminating zero, must still be
    // accepted.
    SetEnvironmentVariableW(kWideName, std::wstring(platform::kEnvironmentValueLimit, L'a').c_str());
    TIRRAMUND_CHECK(checks, platform::environment_path(kName).has_value());
    SetEnvironmentVariableW(kWideName, nullptr);
}

void check_directories(Checks& checks) {
    const fs::path directory = fs::temp_directory_path() / L"tirramund-environment-test";
    std::error_code ignored;
    // Leftovers of an interrupted run go first; the error_code overload reports a failure without
    // throwing.
    fs::remove_all(directory, ignored);
    fs::create_directory(directory);
    // The temporary stream closes at the end of this statement, so no open handle hinders the
    // later checks or the removal.
    std::ofstream(directory / L"file.txt") << "x";
    TIRRAMUND_CHECK(checks, platform::check_directory(directory).kind == platform::DirectoryCheck::directory);
    TIRRAMUND_CHECK(checks,
                    platform::check_directory(directory / L"file.txt").kind == platform::DirectoryCheck::missing_or_other);
    TIRRAMUND_CHECK(checks,
                    platform::check_directory(directory / L"missing").kind == platform::DirectoryCheck::missing_or_other);
    fs::remove_all(directory, ignored);
}

void check_pin(Checks& checks) {
    TIRRAMUND_CHECK(checks, platform::pin_module_containing(reinterpret_cast<const void*>(&check_pin)));
    // A stack address lies in no loaded module, so the pin must report failure, while the
    // function's address above lies in this program's image.
    int on_stack = 0;
    TIRRAMUND_CHECK(checks, !platform::pin_module_containing(&on_stack));
}

}  // namespace

int main() {
    Checks checks;
    check_variable(checks);
    check_directories(checks);
    check_pin(checks);
    return checks.finish();
}
