#pragma once
// The two run-directory file primitives shared by the bridge and the native module.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tirramund::exchange {

// Each side has its own temporary suffix so the two never write the same temporary file.
inline constexpr std::string_view kBridgeTempSuffix = ".tmp";
inline constexpr std::string_view kNativeTempSuffix = ".native-tmp";

// Largest whole file the bridge reads; anything larger reads as empty.
inline constexpr std::size_t kBridgeReadCap = 65536;

// Writes content to target+suffix, then renames it over target (replacing it).
// The rename's result is the result; a temporary file may be left behind on failure.
bool atomic_replace(const std::filesystem::path& target, std::string_view content,
                    std::string_view temp_suffix);

// Reads a whole file as bytes. Missing, unopenable or larger than cap reads as empty.
std::string read_whole_file(const std::filesystem::path& path, std::size_t cap = kBridgeReadCap);

}  // namespace tirramund::exchange
