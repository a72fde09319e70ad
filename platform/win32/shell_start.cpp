#include "platform/shell_start.hpp"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace tirramund::platform {
namespace {

bool needs_no_quotes(const std::wstring& argument) {
    if (argument.empty()) return false;
    for (const wchar_t character : argument) {
        const bool plain = (character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z') ||
                           (character >= L'0' && character <= L'9') || character == L'-' || character == L'_';
        if (!plain) return false;
    }
    return true;
}

// Quotes one argument so the started program's command-line parser reads it back unchanged:
// backslashes are doubled only where they precede a quote.
void append_quoted(std::wstring& parameters, const std::wstring& argument) {
    parameters += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        if (character == L'"') backslashes = backslashes * 2 + 1;
        parameters.append(backslashes, L'\\');
        backslashes = 0;
        parameters += character;
    }
    parameters.append(backslashes * 2, L'\\');
    parameters += L'"';
}

std::wstring parameter_string(const std::vector<NativeText>& arguments) {
    std::wstring parameters;
    for (const NativeText& argument : arguments) {
        if (!parameters.empty()) parameters += L' ';
        if (needs_no_quotes(argument)) {
            parameters += argument;
        } else {
            append_quoted(parameters, argument);
        }
    }
    return parameters;
}

}  // namespace

bool shell_open_and_wait(const std::filesystem::path& program, const std::vector<NativeText>& arguments,
                         const std::filesystem::path& working_directory) {
    const std::wstring parameters = parameter_string(arguments);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS;
    request.lpVerb = L"open";
    request.lpFile = program.c_str();
    request.lpParameters = parameters.c_str();
    request.lpDirectory = working_directory.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&request)) return false;
    // The shell may hand the work to a running program and return no process to wait for.
    if (request.hProcess != nullptr) {
        WaitForSingleObject(request.hProcess, INFINITE);
        CloseHandle(request.hProcess);
    }
    return true;
}

}  // namespace tirramund::platform
