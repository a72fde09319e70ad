// The win32 process watch with real processes: open by id with the image check, no end while the
// process runs, then its real exit code once it has ended.
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/process_watch.hpp"
#include "tests/windows/check.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::ProcessWatch;
using tirramund::windows_tests::Checks;

// Bounds each wait for a child, so one that never ends fails a check instead of hanging the
// program.
constexpr DWORD kEndWaitMs = 30000;

fs::path own_path() {
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return fs::path(name);
}

// A running exit_with.exe that ends with its code once release() closes its standard input.
class Child {
public:
    // Any failure leaves hProcess null, which started() reports; callers must check it before they
    // use pid().
    Child(const fs::path& program, DWORD code) {
        // TRUE makes both pipe ends inheritable; the child needs the read end as its standard
        // input.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read_end = nullptr;
        if (!CreatePipe(&read_end, &input_, &inherit, 0)) return;
        // The write end must stay out of the child: if the child held a copy, closing ours in
        // release() would not end its input and it would keep waiting.
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = read_end;
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // The quotes keep a program path with spaces in one argument. CreateProcessW may write
        // into the command line, hence a string of its own rather than a constant.
        std::wstring command_line = L"\"" + program.native() + L"\" " + std::to_wstring(code);
        if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &process_)) {
            CloseHandle(process_.hThread);
        } else {
            process_.hProcess = nullptr;
        }
        // The child has its own inherited copy by now, and after a failed start nobody needs this
        // one.
        CloseHandle(read_end);
    }
    // Closing the input first gives the child its chance to end by itself; it is terminated only
    // when the wait runs out, so no helper outlives the test.
    ~Child() {
        release();
        if (process_.hProcess != nullptr) {
            if (WaitForSingleObject(process_.hProcess, kEndWaitMs) != WAIT_OBJECT_0) {
                TerminateProcess(process_.hProcess, 99);
            }
            CloseHandle(process_.hProcess);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return process_.hProcess != nullptr; }
    // The id cannot pass to another process while this object lives, since the open process handle
    // keeps it reserved.
    std::uint32_t pid() const { return process_.dwProcessId; }

    // Lets the child end and waits until it has.
    bool end() {
        release();
        return process_.hProcess != nullptr && WaitForSingleObject(process_.hProcess, kEndWaitMs) == WAIT_OBJECT_0;
    }

private:
    // Runs from end() and again from the destructor; the null keeps the handle from being closed
    // twice.
    void release() {
        if (input_ != nullptr) CloseHandle(input_);
        input_ = nullptr;
    }

    HANDLE input_ = nullptr;
    PROCESS_INFORMATION process_{};
};

// The child blocks on its input until end(), so the checks made while it runs do not race with its
// exit.
void check_exit_code(Checks& checks, const fs::path& helper, DWORD code, const char* expected) {
    Child child(helper, code);
    if (!TIRRAMUND_CHECK(checks, child.started())) return;
    auto opened = ProcessWatch::open(child.pid(), helper);
    TIRRAMUND_CHECK(checks, opened.error_word.empty());
    if (!TIRRAMUND_CHECK(checks, opened.watch.has_value())) return;
    ProcessWatch& watch = *opened.watch;
    TIRRAMUND_CHECK(checks, watch.pid() == child.pid());
    TIRRAMUND_CHECK(checks, !watch.has_exited());
    // While the process runs there is no code to tell, and the text is empty rather than a number.
    TIRRAMUND_CHECK(checks, watch.exit_code_text().empty());
    TIRRAMUND_CHECK(checks, child.end());
    TIRRAMUND_CHECK(checks, watch.has_exited());
    TIRRAMUND_CHECK(checks, watch.exit_code_text() == expected);
    // Asked again, the same answer.
    TIRRAMUND_CHECK(checks, watch.exit_code_text() == expected);
}

void check_refusals(Checks& checks, const fs::path& helper) {
    // Id 0 and an empty path are refused as arguments. The second call names a process that does
    // exist, so its refusal can come only from the path.
    TIRRAMUND_CHECK(checks, ProcessWatch::open(0, helper).error_word == "watch_process_arguments");
    TIRRAMUND_CHECK(checks, ProcessWatch::open(GetCurrentProcessId(), fs::path()).error_word ==
                                "watch_process_arguments");
    Child child(helper, 0);
    if (!TIRRAMUND_CHECK(checks, child.started())) return;
    // The process runs another executable than the one named.
    const auto wrong = ProcessWatch::open(child.pid(), own_path());
    TIRRAMUND_CHECK(checks, wrong.error_word == "watch_process_identity");
    TIRRAMUND_CHECK(checks, !wrong.watch.has_value());
    // Another spelling of the right executable is the same file.
    fs::path other_spelling = helper.parent_path() / L"." / helper.filename();
    // The path gains a "." component, so comparing the two path texts alone would wrongly refuse
    // it.
    TIRRAMUND_CHECK(checks, ProcessWatch::open(child.pid(), other_spelling).watch.has_value());
    TIRRAMUND_CHECK(checks, child.end());
    // No process has this id (ids are small multiples of four).
    TIRRAMUND_CHECK(checks, ProcessWatch::open(0xFFFFFFF0u, helper).error_word == "watch_process_open");
}

}  // namespace

int main() {
    Checks checks;
    const fs::path helper = own_path().parent_path() / L"exit_with.exe";
    check_exit_code(checks, helper, 0, "0x00000000");
    // The text is eight uppercase hex digits after 0x: 42 = 2 * 16 + 10 gives 0000002A.
    check_exit_code(checks, helper, 42, "0x0000002A");
    // A code with the top bit set, as a crash by access violation leaves; it must come through
    // unsigned and whole.
    check_exit_code(checks, helper, 0xC0000005u, "0xC0000005");
    check_refusals(checks, helper);
    TIRRAMUND_CHECK(checks, tirramund::platform::format_exit_code(0xDEADBEEFu) == "0xDEADBEEF");
    return checks.finish();
}
