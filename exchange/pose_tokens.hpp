#pragma once
// Internal: the pose fields from already split tokens, shared by the pose line and the
// remote-poses readers so both apply the same checks.

#include <optional>
#include <span>
#include <string_view>

#include "exchange/pose_line.hpp"

namespace tirramund::exchange {

std::optional<PoseLine> parse_pose_tokens(std::span<const std::string_view> tokens);

}  // namespace tirramund::exchange
