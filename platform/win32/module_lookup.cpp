#include "platform/module_lookup.hpp"

#include <windows.h>

#include <filesystem>
#include <vector>

#include "platform/win32/utf16.hpp"

namespace tirramund::platform {
namespace {

// Longest module path taken, in UTF-16 units.
constexpr DWORD kModulePathLimit = 32768;

}  // namespace

ModuleHandle find_loaded_module(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    const std::wstring wide = win32::utf16_from_utf8(name);
    if (wide.empty()) return nullptr;
    return reinterpret_cast<ModuleHandle>(GetModuleHandleW(wide.c_str()));
}

void* find_module_symbol(ModuleHandle module, const char* exact_name) {
    if (module == nullptr || exact_name == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), exact_name));
}

std::string module_file_path(ModuleHandle module) {
    if (module == nullptr) return {};
    std::vector<wchar_t> buffer(kModulePathLimit);
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), buffer.data(), kModulePathLimit);
    // A full buffer means the path was cut short.
    if (length == 0 || length >= kModulePathLimit) return {};
    const std::u8string utf8 = std::filesystem::path(std::wstring(buffer.data(), length)).u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace tirramund::platform
