#pragma once
// The local game player of the stand-in (UGCGamePlayer): its pawn, player controller, play state,
// event target and clan reference; and UGCGamePlayer::SwitchPlayer, which hands the player the body
// of another clan member (the clan's current member changes with it).

#include <cstddef>
#include <cstdint>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kGamePlayerSize = 2560;
inline constexpr std::size_t kPlayStateSize = 512;
inline constexpr std::size_t kEventTargetSize = 128;
// Stand-in-only event target field: the queue its game events go to (a SwitchEventQueue).
inline constexpr std::size_t kEventTargetQueue = 64;

struct GamePlayer {
    std::uintptr_t object = 0;
    std::uintptr_t controller = 0;  // player controller
    std::uintptr_t play_state = 0;
    std::uintptr_t event_target = 0;
};

// A game player of clan driving pawn through controller; playing.
GamePlayer create_game_player(ObjectArena& objects, std::uintptr_t clan, std::uintptr_t controller,
                              std::uintptr_t pawn);
void set_playing(const GamePlayer& player, bool playing);
std::uintptr_t game_player_pawn(std::uintptr_t game_player);

// What SwitchPlayer does: the member of process becomes the played one; false when it has no body
// or the game player's clan does not hold it.
bool switch_player(std::uintptr_t game_player, std::uintptr_t process);

// Installs UGCGamePlayer::SwitchPlayer.
void install_game_player_functions(GameImage& image);

}  // namespace tirramund::sim
