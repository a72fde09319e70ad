#pragma once
// The local game player (UGCGamePlayer) and its play state.

#include <cstddef>

namespace tirramund::sim::engine {

namespace game_player {
inline constexpr std::size_t kController = 624;    // player controller*
inline constexpr std::size_t kPawn = 632;          // the played body
inline constexpr std::size_t kEventTarget = 680;   // weak reference: target of game events
inline constexpr std::size_t kPlayState = 744;     // play state*
inline constexpr std::size_t kClan = 2408;         // weak reference to the clan
}  // namespace game_player

namespace play_state {
inline constexpr std::size_t kPlaying = 376;       // u8, non-zero while the game is being played
}  // namespace play_state

}  // namespace tirramund::sim::engine
