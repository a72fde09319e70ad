#include "platform/win32/windows_api.hpp"
#include <shellapi.h>

#include <string_view>

#include "platform/command_line.hpp"

namespace tirramund::platform {
namespace {

// Invalid UTF-16 (a lone surrogate) is refused rather than replaced.
std::optional<std::string> to_utf8(std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), text.data(),
                            length, nullptr, nullptr) != length)
        return std::nullopt;
    return text;
}

}  // namespace

std::vector<ProgramArgument> program_arguments(int, char**) {
    std::vector<ProgramArgument> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr) return arguments;
    for (int index = 1; index < count; ++index) {
        const std::wstring_view wide = list[index];
        arguments.push_back({wide.starts_with(L"--"), to_utf8(wide)});
    }
    LocalFree(list);
    return arguments;
}

}  // namespace tirramund::platform
