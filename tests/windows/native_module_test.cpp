// The real native module as the game would load it: copied with the scripting host's module (a
// stand-in UE4SS.dll) into a folder of their own and loaded from there with LoadLibraryW, so it must
// need no DLL beside it but system ones. Every export of the table is found, and the probe and
// status exports run through the export frame: the stand-in host is not the pinned file, so the
// binding refuses (one debugger line, no Lua result, none of the host's methods called).
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "native/frame/export_table.hpp"
#include "native/frame/lua_host_binding.hpp"
#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
namespace native = tirramund::native;
using tirramund::windows_tests::Checks;
using tirramund::windows_tests::in_scratch_directory;

struct lua_State;
using LuaExport = int (*)(lua_State*);
using CallCount = long (*)();

// An export of the module by name, as the function type it has; null when absent.
template <class Function>
Function export_of(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Texts the debugger channel received, in order.
std::string g_debug_text;
int g_debug_messages = 0;

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && record.NumberParameters >= 2) {
        const auto length = static_cast<std::size_t>(record.ExceptionInformation[0]);
        const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        if (length > 0) g_debug_text.append(text, length - 1);
        ++g_debug_messages;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

fs::path own_directory() {
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return fs::path(name).parent_path();
}

HMODULE load_copy(Checks& checks, const fs::path& folder, const wchar_t* file_name) {
    fs::copy_file(own_directory() / file_name, folder / file_name, fs::copy_options::overwrite_existing);
    const HMODULE module = LoadLibraryW((folder / file_name).c_str());
    if (!TIRRAMUND_CHECK(checks, module != nullptr)) {
        std::printf("LoadLibraryW %ls: error %lu\n", file_name, GetLastError());
    }
    return module;
}

void check_module(Checks& checks, const fs::path& folder) {
    const HMODULE host = load_copy(checks, folder, L"UE4SS.dll");
    const HMODULE module = load_copy(checks, folder, L"TirramundCoopNative.dll");
    if (host == nullptr || module == nullptr) return;
    const auto host_calls = export_of<CallCount>(host, "lua_host_method_calls");
    if (!TIRRAMUND_CHECK(checks, host_calls != nullptr)) return;

    std::size_t found = 0;
    for (const std::string_view name : native::kExportNames) {
        if (export_of<LuaExport>(module, std::string(name).c_str()) != nullptr) {
            ++found;
        } else {
            std::printf("missing export %.*s\n", static_cast<int>(name.size()), name.data());
        }
    }
    TIRRAMUND_CHECK(checks, found == native::kExportCount);

    const auto probe = export_of<LuaExport>(module, "tirramund_bridge_probe");
    const auto status = export_of<LuaExport>(module, "tirramund_native_status");
    if (!TIRRAMUND_CHECK(checks, probe != nullptr && status != nullptr)) return;
    // The module only passes the state on to the host's methods, which this test's host never reads.
    alignas(16) char state[64] = {};
    auto* lua = reinterpret_cast<lua_State*>(state);

    TIRRAMUND_CHECK(checks, probe(lua) == 0);
    TIRRAMUND_CHECK(checks, g_debug_messages == 1);
    TIRRAMUND_CHECK(checks, g_debug_text == native::kLuaHostDigestMessage);
    // The refusal is decided once: later exports give no result and no second line.
    TIRRAMUND_CHECK(checks, status(lua) == 0);
    TIRRAMUND_CHECK(checks, probe(lua) == 0);
    TIRRAMUND_CHECK(checks, g_debug_messages == 1);
    TIRRAMUND_CHECK(checks, host_calls() == 0);
}

}  // namespace

int main() {
    Checks checks;
    void* handler = AddVectoredExceptionHandler(1, &on_exception);
    if (!TIRRAMUND_CHECK(checks, handler != nullptr)) return checks.finish();
    in_scratch_directory(checks, L"tirramund native module",
                         [&](const fs::path& folder) { check_module(checks, folder); });
    RemoveVectoredExceptionHandler(handler);
    return checks.finish();
}
