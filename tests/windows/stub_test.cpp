// Runs the cross-built TirramundCoop.exe from a temporary package directory (with spaces in its path)
// and checks exit codes, whether the fake interpreter ran, its command line and working directory.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::windows_tests::Checks;
using tirramund::windows_tests::in_scratch_directory;

// Long enough for a GUI program that starts and ends at once, short enough not to hang a CI run.
constexpr DWORD kStubWaitMs = 60000;

// The buffer holds 32768 wide characters because a long Windows path can far exceed MAX_PATH.
// GetModuleFileNameW returns the length without the terminator, so the resize cuts the string to
// the real path; without it, trailing nulls would end up in the path.
fs::path own_directory() {
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return fs::path(name).parent_path();
}

// Creates missing parent folders and replaces any previous content. Binary mode keeps line endings
// exactly as given, so a "\r\n" in the content is not turned into "\r\r\n".
void write_bytes(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// The size test must come first: with a tail longer than the text, the unsigned subtraction would
// wrap and compare would throw.
bool ends_with(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool same_text_ignoring_case(const std::wstring& left, const std::wstring& right) {
    // CompareStringOrdinal returns nonzero for "less" and "greater" too, so the result has to be
    // compared with CSTR_EQUAL and not used as a truth value.
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

struct Record {
    bool ran = false;
    std::wstring working_directory;
    std::wstring command_line;
};

// Reads the file named after the interpreter plus ".record": raw UTF-16 with the working directory
// on the first line and the command line on the second. A missing file or a missing newline after
// either line leaves ran false, so a half-written record counts as no run.
Record read_record(const fs::path& interpreter) {
    std::ifstream in(fs::path(interpreter.native() + L".record"), std::ios::binary);
    Record record;
    if (!in) return record;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    bytes.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(wchar_t));
    const std::size_t first = text.find(L'\n');
    // The guard matters because npos + 1 wraps to 0 and would search again from the start.
    const std::size_t second = first == std::wstring::npos ? first : text.find(L'\n', first + 1);
    if (second == std::wstring::npos) return record;
    record.ran = true;
    record.working_directory = text.substr(0, first);
    // For "C:\a", newline, "cmd", newline: first is 4 and second is 8, so this takes 3 characters
    // from index 5, "cmd".
    record.command_line = text.substr(first + 1, second - first - 1);
    return record;
}

// A complete package in its own folder under root; the tests then remove or replace parts of it.
// Names must differ within one root, since copying the stub throws if the target already exists.
class Package {
public:
    Package(const fs::path& root, const std::wstring& name, const fs::path& binaries) : base_(root / name) {
        fs::create_directories(base_);
        fs::copy_file(binaries / L"TirramundCoop.exe", stub());
        install_interpreter(default_interpreter(), binaries);
        write_bytes(script(), "# launcher script\n");
    }

    const fs::path& base() const { return base_; }
    fs::path stub() const { return base_ / L"TirramundCoop.exe"; }
    fs::path default_interpreter() const { return base_ / L"runtime\\python\\pythonw.exe"; }
    fs::path script() const { return base_ / L"tools\\launcher.py"; }

    // Static, because override tests also install interpreters outside the package's default place
    // or outside the package altogether.
    static void install_interpreter(const fs::path& path, const fs::path& binaries) {
        fs::create_directories(path.parent_path());
        fs::copy_file(binaries / L"fake_interpreter.exe", path, fs::copy_options::overwrite_existing);
    }

    // Runs the stub with arguments from another working directory; its exit code, or -1.
    int run(const std::wstring& arguments, const fs::path& working_directory) const {
        // CreateProcessW may write to the command line, so it needs a mutable buffer. The quotes
        // keep a stub path with spaces as one argument.
        std::wstring command_line = L"\"" + stub().native() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(stub().c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            working_directory.c_str(), &startup, &process)) {
            return -1;
        }
        DWORD code = static_cast<DWORD>(-1);
        if (WaitForSingleObject(process.hProcess, kStubWaitMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &code);
        } else {
            // The 99 goes only to the killed process; code is not read here, so a timeout is
            // reported as -1.
            TerminateProcess(process.hProcess, 99);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return static_cast<int>(code);
    }

private:
    fs::path base_;
};

void check_success(Checks& checks, const fs::path& root, const fs::path& binaries) {
    // Spaces and Cyrillic in the base directory: every path stays wide from the module name on.
    const Package package(root, L"full \u043f\u0430\u043a\u0435\u0442", binaries);
    write_bytes(package.default_interpreter().native() + L".delay", "");
    // A lone surrogate is no text at all, yet still the value that --after-update consumes.
    const std::wstring lone_surrogate(1, static_cast<wchar_t>(0xD800));
    // Expected to survive: the three lowercase --play and "--after-update 0". Expected to vanish:
    // --PLAY, the values 12345678901, 7a and the surrogate together with their options, and the
    // last --after-update, which has no value.
    const int code = package.run(L"--play --after-update 12345678901 --PLAY --play --after-update 7a --after-update " +
                                     lone_surrogate + L" --play --after-update 0 --after-update",
                                 root);
    TIRRAMUND_CHECK(checks, code == 0);
    const Record record = read_record(package.default_interpreter());
    TIRRAMUND_CHECK(checks, record.ran);
    // The stub was started in root, so this shows that it moves the interpreter to the package
    // folder. Case is ignored because Windows paths may differ in it.
    TIRRAMUND_CHECK(checks, same_text_ignoring_case(record.working_directory, package.base().native()));
    const std::wstring parameters = L"\"" + package.script().native() + L"\" --play --play --play --after-update 0";
    TIRRAMUND_CHECK(checks, ends_with(record.command_line, L" " + parameters));
}

void check_overrides(Checks& checks, const fs::path& root, const fs::path& binaries) {
    {
        const Package package(root, L"relative override", binaries);
        const fs::path custom = package.base() / L"custom python\\python.exe";
        Package::install_interpreter(custom, binaries);
        // Only the first line may count, without its "\r". The relative path must resolve against
        // the package, as root, the working directory, has no such folder.
        write_bytes(package.base() / L"launcher-python.txt", "custom python\\python.exe\r\nsecond line\r\n");
        TIRRAMUND_CHECK(checks, package.run(L"", root) == 0);
        TIRRAMUND_CHECK(checks, read_record(custom).ran);
        // The default interpreter is still installed, so its missing record proves that the
        // override won.
        TIRRAMUND_CHECK(checks, !read_record(package.default_interpreter()).ran);
    }
    {
        const Package package(root, L"absolute override", binaries);
        // Cyrillic in the folder name proves the override's UTF-8 reaches the system as UTF-16.
        const fs::path elsewhere = root / L"\u0434\u0440\u0443\u0433\u043e\u0439 python\\python.exe";
        Package::install_interpreter(elsewhere, binaries);
        const std::u8string utf8 = elsewhere.u8string();
        // u8string yields char8_t, which does not convert to std::string, so the bytes are copied
        // one by one.
        write_bytes(package.base() / L"launcher-python.txt", std::string(utf8.begin(), utf8.end()) + "\n");
        TIRRAMUND_CHECK(checks, package.run(L"--play", root) == 0);
        const Record record = read_record(elsewhere);
        TIRRAMUND_CHECK(checks, record.ran);
        // The leading quote closes the script path, so nothing may stand between the script and
        // --play.
        TIRRAMUND_CHECK(checks, ends_with(record.command_line, L"\" --play"));
    }
}

void check_incomplete_package(Checks& checks, const fs::path& root, const fs::path& binaries) {
    {
        const Package package(root, L"no interpreter", binaries);
        fs::remove(package.default_interpreter());
        TIRRAMUND_CHECK(checks, package.run(L"--play", root) == 2);
    }
    {
        const Package package(root, L"no script", binaries);
        fs::remove(package.script());
        // The same exit code 2 as for a missing interpreter, and the interpreter that is present
        // must not be started.
        TIRRAMUND_CHECK(checks, package.run(L"--play", root) == 2);
        TIRRAMUND_CHECK(checks, !read_record(package.default_interpreter()).ran);
    }
}

void check_start_failure(Checks& checks, const fs::path& root, const fs::path& binaries) {
    const Package package(root, L"broken interpreter", binaries);
    // The file still exists, so this gets past the missing-file case (2) and fails only when the
    // system tries to start it (3).
    write_bytes(package.default_interpreter(), "this is not a program\r\n");
    TIRRAMUND_CHECK(checks, package.run(L"--play", root) == 3);
}

}  // namespace

int main() {
    Checks checks;
    // The stub and fake_interpreter.exe must lie beside this test program.
    const fs::path binaries = own_directory();
    in_scratch_directory(checks, L"tirramund stub", [&](const fs::path& root) {
        check_success(checks, root, binaries);
        check_overrides(checks, root, binaries);
        check_incomplete_package(checks, root, binaries);
        check_start_failure(checks, root, binaries);
    });
    return checks.finish();
}
