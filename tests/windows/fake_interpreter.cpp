// Stands in for pythonw.exe: records its working directory and its raw command line (UTF-16, one per
// line) in "<own path>.record", then exits with a code the stub must not pass on. When
// "<own path>.delay" exists it pauses first, so a stub that did not wait would end before the record.
#include <windows.h>

#include <string>

namespace {

constexpr DWORD kDelayMs = 500;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::wstring own(32768, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    std::wstring directory(32768, L'\0');
    directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
    if (GetFileAttributesW((own + L".delay").c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(kDelayMs);
    const std::wstring record = directory + L"\n" + GetCommandLineW() + L"\n";
    const HANDLE file = CreateFileW((own + L".record").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 100;
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return 7;
}
