#pragma once
// The loop's two small conversions: a message payload read as text, and a run file replaced whole
// (with the bridge's temporary suffix).

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "exchange/run_files.hpp"

namespace tirramund::bridge {

inline std::string_view as_text(const std::vector<std::uint8_t>& payload) {
    return {reinterpret_cast<const char*>(payload.data()), payload.size()};
}

inline bool write_file(const std::filesystem::path& path, std::string_view content) {
    return exchange::atomic_replace(path, content, exchange::kBridgeTempSuffix);
}

}  // namespace tirramund::bridge
