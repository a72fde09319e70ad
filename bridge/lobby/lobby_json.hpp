#pragma once
// network-lobby.json: the lobby's state for outside readers. One JSON object on one line without
// spaces, keys in a fixed order, followed by a line feed:
//   {"phase":"assigned","member":17,"members":[{"id":17,"age":2,"active":true,"owner":2}]}

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tirramund::bridge {

struct LobbyJsonMember {
    std::uint32_t id = 0;
    std::uint8_t age = 0;
    bool active = false;
    std::uint32_t owner = 0;
};

std::string format_network_lobby_json(std::string_view phase, std::uint32_t member,
                                      std::span<const LobbyJsonMember> members);

}  // namespace tirramund::bridge
