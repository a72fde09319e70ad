#pragma once
// The two small checks every game-touching export makes: that it runs on the game thread and that
// the objects it was given are live game objects.

#include <cstdint>
#include <string_view>

#include "native/identity/image_identity.hpp"

namespace tirramund::native {

inline constexpr std::string_view kGameThreadRequired = "ERROR: ExecuteInGameThread required";
// One message serves clan, game player and widget objects alike.
inline constexpr std::string_view kLiveUObjectRequired = "ERROR: live clan UObject required";

// True when the engine has recorded its game thread and it is the calling thread.
bool on_game_thread(const GameImage& image);
// The recorded game-thread id alone (what the detours compare); false when unreadable.
bool read_game_thread_id(const GameImage& image, std::uint32_t& thread_id);

// True when the object's virtual table pointer is readable and lies inside the game image.
bool is_live_uobject(const GameImage& image, std::uintptr_t object);

// Throwing forms with the messages above.
void require_game_thread(const GameImage& image);
void require_live_uobject(const GameImage& image, std::uintptr_t object);

}  // namespace tirramund::native
