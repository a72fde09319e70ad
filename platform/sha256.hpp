#pragma once
// SHA-256 digest of a whole file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tirramund::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Files are hashed in reads of this size.
inline constexpr std::size_t kSha256ReadChunk = 65536;

// Digest of the file at path (UTF-8); nullopt when any step fails (open, read, hash).
std::optional<Sha256Digest> sha256_file(const std::string& path);

}  // namespace tirramund::platform
