#include "platform/program_location.hpp"

#include <windows.h>

#include <string>

namespace tirramund::platform {
namespace {

// Longest module file name the system hands out, in wide characters.
constexpr DWORD kModuleNameCapacity = 32768;

}  // namespace

std::optional<std::filesystem::path> executable_directory() {
    std::wstring name(kModuleNameCapacity, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), kModuleNameCapacity);
    // A full buffer means the name was cut short.
    if (length == 0 || length >= kModuleNameCapacity) return std::nullopt;
    name.resize(length);
    const std::filesystem::path executable(name);
    if (!executable.has_parent_path()) return std::nullopt;
    return executable.parent_path();
}

}  // namespace tirramund::platform
