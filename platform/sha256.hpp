#pragma once
// SHA-256 digests of a whole file and of bytes in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirramund::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Files are hashed in reads of this size.
inline constexpr std::size_t kSha256ReadChunk = 65536;

// Digest of the file at path (UTF-8); nullopt when any step fails (open, read, hash).
std::optional<Sha256Digest> sha256_file(const std::string& path);

// Digest of the bytes; nullopt only when the system's hash fails.
std::optional<Sha256Digest> sha256_bytes(std::string_view bytes);

}  // namespace tirramund::platform
