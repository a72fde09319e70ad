#pragma once
// Staleness of control files: the module ignores `clock-control.tsv` and
// `remote-owners.tsv` once their writer stopped rewriting them.

#include <chrono>
#include <filesystem>
#include <optional>

namespace tirramund::exchange {

// Last-write time, or nothing when the file is missing or cannot be queried.
std::optional<std::filesystem::file_time_type> file_write_time(const std::filesystem::path& path);

// True when the file exists and was last written less than max_age before now.
// A write time in the future (clock adjustments) counts as fresh.
bool written_within(const std::filesystem::path& path, std::chrono::milliseconds max_age,
                    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

}  // namespace tirramund::exchange
