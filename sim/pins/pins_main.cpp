// tirramund-sim-pins: writes the stand-in profile's pinned values, taken from the stand-in's own
// built files: the scripting host file's SHA-256, the first bytes of its four methods, and the code
// at every game function of a freshly laid-out stand-in image. The native module compiles them in.
//
// usage: tirramund-sim-pins <scripting host file> <output header>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "native/game_layout.hpp"
#include "native/lua_host_methods.hpp"
#include "platform/guarded_memory.hpp"
#include "platform/module_lookup.hpp"
#include "platform/sha256.hpp"
#include "sim/game_image.hpp"

namespace {

namespace layout = tirramund::native::layout;
namespace native = tirramund::native;
namespace platform = tirramund::platform;

void write_bytes(std::ostringstream& out, const std::uint8_t* bytes, std::size_t count) {
    out << "{";
    for (std::size_t i = 0; i < count; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", bytes[i]);
        out << (i == 0 ? "" : ", ") << hex;
    }
    out << "}";
}

bool method_prefix(void* module, const char* name, std::size_t width, std::ostringstream& out,
                   const char* constant) {
    void* method = platform::find_module_symbol(module, name);
    std::array<std::uint8_t, layout::kMaxCodeIdentityWidth> bytes{};
    if (method == nullptr || !platform::guarded_read(reinterpret_cast<std::uintptr_t>(method), bytes.data(), width)) {
        std::fprintf(stderr, "tirramund-sim-pins: method %s not found\n", name);
        return false;
    }
    out << "inline constexpr std::array<std::uint8_t, " << width << "> " << constant << " = ";
    write_bytes(out, bytes.data(), width);
    out << ";\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tirramund-sim-pins <scripting host file> <output header>\n");
        return 2;
    }
    const std::string host_path = argv[1];
    const auto digest = platform::sha256_file(host_path);
    void* host = dlopen(host_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!digest || host == nullptr) {
        std::fprintf(stderr, "tirramund-sim-pins: cannot read or load %s\n", host_path.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "// Generated at build time by tirramund-sim-pins from the stand-in's own files. Do not edit.\n"
           "#pragma once\n\n#include <array>\n#include <cstdint>\n\n";
    out << "inline constexpr std::array<std::uint8_t, 32> kStandInLuaHostDigest = ";
    write_bytes(out, digest->data(), digest->size());
    out << ";\n";
    bool ok = method_prefix(host, native::kSetStringName, native::kSetStringPrefixWidth, out,
                            "kStandInSetStringPrefix") &&
              method_prefix(host, native::kIsIntegerName, native::kIsIntegerPrefixWidth, out,
                            "kStandInIsIntegerPrefix") &&
              method_prefix(host, native::kGetIntegerName, native::kGetIntegerPrefixWidth, out,
                            "kStandInGetIntegerPrefix") &&
              method_prefix(host, native::kSetIntegerName, native::kSetIntegerPrefixWidth, out,
                            "kStandInSetIntegerPrefix");
    if (!ok) return 1;

    const tirramund::sim::GameImage image;
    out << "// Code at each game function, in the order of the layout table (identity width, rest 0).\n"
           "inline constexpr std::array<std::array<std::uint8_t, "
        << layout::kMaxCodeIdentityWidth << ">, " << layout::kGameFunctionCount << "> kStandInGameCode = {{\n";
    for (const auto& info : layout::kGameFunctions) {
        std::array<std::uint8_t, layout::kMaxCodeIdentityWidth> bytes{};
        if (!platform::guarded_read(image.function_address(info.id), bytes.data(), info.identity_width)) return 1;
        out << "    ";
        write_bytes(out, bytes.data(), bytes.size());
        out << ",\n";
    }
    out << "}};\n";

    // Rewrite only on change, so an unchanged host does not rebuild the module.
    const std::string text = out.str();
    std::ifstream existing(argv[2], std::ios::binary);
    const std::string previous((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
    if (previous == text) return 0;
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << text;
    return file.good() ? 0 : 1;
}
