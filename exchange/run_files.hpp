#pragma once
// The two run-directory file primitives shared by the bridge and the native module.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_error.hpp"

namespace tirramund::exchange {

// Each side has its own temporary suffix so the two never write the same temporary file.
inline constexpr std::string_view kBridgeTempSuffix = ".tmp";
inline constexpr std::string_view kNativeTempSuffix = ".native-tmp";

// Largest whole file the bridge reads; anything larger reads as empty.
inline constexpr std::size_t kBridgeReadCap = 65536;

// Fresh temporary names tried per write when something else already holds one.
inline constexpr int kTemporaryNameTries = 4;

// Writes content to a new temporary file, target + suffix + ".<process id>.<16 random hex digits>",
// a name no one else chose (created exclusively, never through a link), then renames it over target. On
// failure the temporary is removed, target stays as it was, and error says why; true on success.
bool atomic_replace(const std::filesystem::path& target, std::string_view content, std::string_view temp_suffix,
                    platform::FileError& error);
bool atomic_replace(const std::filesystem::path& target, std::string_view content, std::string_view temp_suffix);

// Reads a whole plain file as bytes, without following a link or waiting on a pipe. Missing,
// unopenable, a link, not a plain file (folder, pipe, device) or larger than cap reads as empty.
std::string read_whole_file(const std::filesystem::path& path, std::size_t cap = kBridgeReadCap);

}  // namespace tirramund::exchange
