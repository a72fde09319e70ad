// The win32 module seams with a probe DLL copied under chosen names: lookup of loaded and absent
// modules, exports by exact name, a loaded module's file path and digest, the main module (also as
// seen from a DLL), and the pin that keeps a freed module mapped.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/guarded_memory.hpp"
#include "platform/main_module.hpp"
#include "platform/module_lookup.hpp"
#include "platform/module_pin.hpp"
#include "platform/sha256.hpp"
#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::find_loaded_module;
using tirramund::platform::find_module_symbol;
using tirramund::platform::guarded_read_value;
using tirramund::platform::main_module_base;
using tirramund::platform::module_file_path;
using tirramund::platform::ModuleHandle;
using tirramund::platform::pin_module_containing;
using tirramund::platform::sha256_file;
using tirramund::windows_tests::Checks;
using tirramund::windows_tests::in_scratch_directory;

constexpr char kMangledName[] = "?is_integer@Lua@LuaMadeSimple@RC@@QEBA_NH@Z";
using ProbeFunction = int (*)();
using BaseFunction = std::uintptr_t (*)();

fs::path own_directory() {
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return fs::path(name).parent_path();
}

std::string utf8(const std::wstring& wide) {
    const std::u8string text = fs::path(wide).u8string();
    return std::string(text.begin(), text.end());
}

// A copy of the probe DLL under a file name of the test's choosing.
fs::path probe_copy(const fs::path& root, const std::wstring& file_name) {
    const fs::path path = root / file_name;
    fs::copy_file(own_directory() / L"module_probe.dll", path, fs::copy_options::overwrite_existing);
    return path;
}

template <class Function>
Function symbol(ModuleHandle module, const char* name) {
    return reinterpret_cast<Function>(find_module_symbol(module, name));
}

void check_system_module(Checks& checks) {
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    TIRRAMUND_CHECK(checks, kernel32 != nullptr);
    TIRRAMUND_CHECK(checks, find_loaded_module("kernel32.dll") == kernel32);
    TIRRAMUND_CHECK(checks, find_loaded_module("KERNEL32.DLL") == kernel32);
    const char* absent[] = {nullptr, "", "tirramund-absent.dll", "\xff\xfe.dll"};
    for (const char* name : absent) TIRRAMUND_CHECK(checks, find_loaded_module(name) == nullptr);
    TIRRAMUND_CHECK(checks, module_file_path(nullptr).empty());
    TIRRAMUND_CHECK(checks, find_module_symbol(nullptr, "GetTickCount") == nullptr);
}

// A module under a non-ASCII name with a space: absent (and left unloaded) until it is loaded,
// found while loaded, absent again once freed.
void check_probe_module(Checks& checks, const fs::path& root) {
    const std::wstring file_name = L"\u043f\u0440\u043e\u0431\u043d\u044b\u0439 \u043c\u043e\u0434\u0443\u043b\u044c.dll";
    const fs::path path = probe_copy(root, file_name);
    const std::string name = utf8(file_name);
    TIRRAMUND_CHECK(checks, find_loaded_module(name.c_str()) == nullptr);
    TIRRAMUND_CHECK(checks, GetModuleHandleW(file_name.c_str()) == nullptr);
    const auto digest_on_disk = sha256_file(utf8(path.native()));
    TIRRAMUND_CHECK(checks, digest_on_disk.has_value());

    const HMODULE loaded = LoadLibraryW(path.c_str());
    if (!TIRRAMUND_CHECK(checks, loaded != nullptr)) return;
    const ModuleHandle found = find_loaded_module(name.c_str());
    TIRRAMUND_CHECK(checks, found == loaded);

    // The file behind the loaded module, as the scripting-host check takes it, can be hashed while
    // the module is mapped.
    const std::string file = module_file_path(found);
    std::error_code error;
    TIRRAMUND_CHECK(checks, !file.empty() && fs::equivalent(fs::path(std::u8string(file.begin(), file.end())), path, error));
    TIRRAMUND_CHECK(checks, sha256_file(file) == digest_on_disk);

    const auto value = symbol<ProbeFunction>(found, "tirramund_probe_value");
    TIRRAMUND_CHECK(checks, value != nullptr && value() == 7);
    const auto mangled = symbol<ProbeFunction>(found, kMangledName);
    TIRRAMUND_CHECK(checks, mangled != nullptr && mangled() == 5);
    TIRRAMUND_CHECK(checks, find_module_symbol(found, "tirramund_probe_absent") == nullptr);
    TIRRAMUND_CHECK(checks, find_module_symbol(found, "?is_integer@Lua@LuaMadeSimple@RC@@QEBA_NH@") == nullptr);
    TIRRAMUND_CHECK(checks, find_module_symbol(found, nullptr) == nullptr);

    // From inside a DLL the main module is still the program, not the DLL.
    const auto base_seen_by_dll = symbol<BaseFunction>(found, "tirramund_probe_main_module_base");
    TIRRAMUND_CHECK(checks, base_seen_by_dll != nullptr && base_seen_by_dll() == main_module_base());

    FreeLibrary(loaded);
    TIRRAMUND_CHECK(checks, find_loaded_module(name.c_str()) == nullptr);
}

int in_program() { return 3; }

// The main module is this program's image: its headers read at the base, and its code lies in it.
void check_main_module(Checks& checks) {
    const std::uintptr_t base = main_module_base();
    TIRRAMUND_CHECK(checks, base == reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)));
    std::uint16_t dos_magic = 0;
    std::uint32_t header_offset = 0;
    std::uint32_t signature = 0;
    std::uint32_t image_size = 0;
    // e_lfanew at 0x3C; the optional header's SizeOfImage 0x50 bytes past the 24-byte PE header.
    const bool read = guarded_read_value(base, dos_magic) && guarded_read_value(base + 0x3C, header_offset) &&
                      guarded_read_value(base + header_offset, signature) &&
                      guarded_read_value(base + header_offset + 24 + 56, image_size);
    if (!TIRRAMUND_CHECK(checks, read)) return;
    TIRRAMUND_CHECK(checks, dos_magic == 0x5A4D);
    TIRRAMUND_CHECK(checks, signature == 0x00004550);
    const auto code = reinterpret_cast<std::uintptr_t>(&in_program);
    TIRRAMUND_CHECK(checks, code > base && code < base + image_size && in_program() == 3);
}

// A pinned module stays mapped and callable after its last FreeLibrary; an unpinned copy does not.
void check_pin(Checks& checks, const fs::path& root) {
    const fs::path unpinned_path = probe_copy(root, L"unpinned probe.dll");
    HMODULE unpinned = LoadLibraryW(unpinned_path.c_str());
    TIRRAMUND_CHECK(checks, unpinned != nullptr);
    FreeLibrary(unpinned);
    TIRRAMUND_CHECK(checks, GetModuleHandleW(unpinned_path.c_str()) == nullptr);

    // The pinned copy stays in the scratch directory until the process ends.
    const fs::path pinned_path = probe_copy(root, L"pinned probe.dll");
    const HMODULE pinned = LoadLibraryW(pinned_path.c_str());
    if (!TIRRAMUND_CHECK(checks, pinned != nullptr)) return;
    const auto value = symbol<ProbeFunction>(pinned, "tirramund_probe_value");
    if (!TIRRAMUND_CHECK(checks, value != nullptr)) return;
    TIRRAMUND_CHECK(checks, pin_module_containing(reinterpret_cast<const void*>(value)));
    // Twice: once for the load, once for a reference the pin might have taken instead of pinning.
    FreeLibrary(pinned);
    FreeLibrary(pinned);
    if (TIRRAMUND_CHECK(checks, GetModuleHandleW(pinned_path.c_str()) == pinned)) {
        TIRRAMUND_CHECK(checks, value() == 7);
    }

    void* heap = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    TIRRAMUND_CHECK(checks, !pin_module_containing(heap));
    VirtualFree(heap, 0, MEM_RELEASE);
    TIRRAMUND_CHECK(checks, !pin_module_containing(heap));
    TIRRAMUND_CHECK(checks, !pin_module_containing(nullptr));
}

}  // namespace

int main() {
    Checks checks;
    check_system_module(checks);
    check_main_module(checks);
    in_scratch_directory(checks, L"tirramund modules", [&](const fs::path& root) {
        check_probe_module(checks, root);
        check_pin(checks, root);
    });
    return checks.finish();
}
