// Windows GUI entry: no console window; the arguments are read as wide text.
#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <string>
#include <vector>

#include "launcher/stub.hpp"

namespace {

// Arguments the stub acts on are ASCII, so any text that does not convert is simply ignored later.
std::string utf8_from_utf16(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(length - 1));
    return narrow;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int index = 1; index < count; ++index) arguments.push_back(utf8_from_utf16(wide[index]));
        LocalFree(wide);
    }
    return tirramund::launcher::run_stub(arguments);
}
