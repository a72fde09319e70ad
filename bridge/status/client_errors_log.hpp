#pragma once
// The host's client-errors.log: one line per diagnostic a client sent,
// "<unix seconds> player=<n> <text>\n". Above 1 MiB it moves to client-errors.previous.log
// before the next line, so the pair stays bounded across runs.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/file_error.hpp"

namespace tirramund::bridge {

inline constexpr std::uintmax_t kClientErrorsRotateBytes = 1'048'576;

// Filters, rotates when due, appends and flushes. True when the line is in the log; when a text
// that passed the filter could not be written, error says why (none otherwise).
bool append_client_error(const std::filesystem::path& run_dir, std::int64_t unix_seconds,
                         std::uint32_t player, std::string_view text, platform::FileError& error);
bool append_client_error(const std::filesystem::path& run_dir, std::int64_t unix_seconds,
                         std::uint32_t player, std::string_view text);

}  // namespace tirramund::bridge
