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

#include "platform/guarded_memory.hpp"
#include "platform/module_lookup.hpp"
#include "platform/sha256.hpp"
#include "sim/engine/functions.hpp"
#include "sim/engine/scripting_host.hpp"
#include "sim/image/game_image.hpp"

namespace {

namespace engine = tirramund::sim::engine;
namespace host = tirramund::sim::engine::scripting_host;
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
    std::array<std::uint8_t, engine::kMaxCodePrefix> bytes{};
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
    void* host_module = dlopen(host_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!digest || host_module == nullptr) {
        std::fprintf(stderr, "tirramund-sim-pins: cannot read or load %s\n", host_path.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "// Generated at build time by tirramund-sim-pins from the stand-in's own files. Do not edit.\n"
           "#pragma once\n\n#include <array>\n#include <cstdint>\n\n"
           "struct StandInGameCode {\n    std::uint32_t rva;\n    std::uint8_t width;\n    std::array<std::uint8_t, "
        << engine::kMaxCodePrefix << "> bytes;\n};\n\n";
    out << "inline constexpr std::array<std::uint8_t, 32> kStandInLuaHostDigest = ";
    write_bytes(out, digest->data(), digest->size());
    out << ";\n";
    bool ok = method_prefix(host_module, host::kSetString, host::kSetStringPrefix, out, "kStandInSetStringPrefix") &&
              method_prefix(host_module, host::kIsInteger, host::kIsIntegerPrefix, out, "kStandInIsIntegerPrefix") &&
              method_prefix(host_module, host::kGetInteger, host::kGetIntegerPrefix, out, "kStandInGetIntegerPrefix") &&
              method_prefix(host_module, host::kSetInteger, host::kSetIntegerPrefix, out, "kStandInSetIntegerPrefix");
    if (!ok) return 1;

    const tirramund::sim::GameImage image;
    out << "// Code at each stand-in game function (its compared width; the rest 0).\n"
           "inline constexpr std::array<StandInGameCode, "
        << engine::kGameFunctionCount << "> kStandInGameCode = {{\n";
    for (const auto& info : engine::kGameFunctions) {
        std::array<std::uint8_t, engine::kMaxCodePrefix> bytes{};
        if (!platform::guarded_read(image.function_address(info.id), bytes.data(), info.code_prefix)) return 1;
        char rva[16];
        std::snprintf(rva, sizeof rva, "0x%X", info.rva);
        out << "    {" << rva << ", " << static_cast<unsigned>(info.code_prefix) << ", ";
        write_bytes(out, bytes.data(), bytes.size());
        out << "},\n";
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
