/*
 * Answers whether the caller is on the game thread and whether an address looks like a game
 * object, using guarded reads of game memory. The require_ forms turn a false answer into an
 * exception with a fixed message.
 */
#include "native/game/game_checks.hpp"

#include <stdexcept>
#include <string>

#include "native/layout/game_layout.hpp"
#include "platform/guarded_memory.hpp"
#include "platform/thread_id.hpp"

namespace tirramund::native {

bool read_game_thread_id(const GameImage& image, std::uint32_t& thread_id) {
    return platform::guarded_read_value(image.address(layout::kGameThreadIdRva), thread_id);
}

bool on_game_thread(const GameImage& image) {
    std::uint8_t initialised = 0;
    // The flag is read before the id, so an id the engine has not yet recorded is not compared.
    std::uint32_t thread_id = 0;
    return platform::guarded_read_value(image.address(layout::kGameThreadIdInitialisedRva), initialised) &&
           initialised != 0 && read_game_thread_id(image, thread_id) && thread_id == platform::current_thread_id();
}

bool is_live_uobject(const GameImage& image, std::uintptr_t object) {
    // An object's first word is taken as its virtual table pointer; an unreadable address gives
    // false.
    std::uintptr_t virtual_table = 0;
    return platform::guarded_read_value(object, virtual_table) && image.contains(virtual_table);
}

void require_game_thread(const GameImage& image) {
    if (!on_game_thread(image)) throw std::runtime_error(std::string(kGameThreadRequired));
}

void require_live_uobject(const GameImage& image, std::uintptr_t object) {
    if (!is_live_uobject(image, object)) throw std::runtime_error(std::string(kLiveUObjectRequired));
}

}  // namespace tirramund::native
