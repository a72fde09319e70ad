#include "platform/win32/windows_api.hpp"
#include <shellapi.h>

#include <string_view>

#include "platform/command_line.hpp"
#include "platform/win32/utf16.hpp"

namespace tirramund::platform {

std::vector<ProgramArgument> program_arguments(int, char**) {
    std::vector<ProgramArgument> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr) return arguments;
    for (int index = 1; index < count; ++index) {
        const std::wstring_view wide = list[index];
        arguments.push_back({wide.starts_with(L"--"), win32::utf8_from_utf16(wide)});
    }
    LocalFree(list);
    return arguments;
}

}  // namespace tirramund::platform
