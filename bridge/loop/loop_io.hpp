#pragma once
// The loop's small conversion: a message payload read as text.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tirramund::bridge {

inline std::string_view as_text(const std::vector<std::uint8_t>& payload) {
    return {reinterpret_cast<const char*>(payload.data()), payload.size()};
}

}  // namespace tirramund::bridge
