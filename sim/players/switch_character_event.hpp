#pragma once
// Game events of the stand-in, as far as the switch-character event needs them: the class lookup
// (find class by name), object construction, and dispatch to an event target. A dispatched event is
// handled by the game a few frames later: then it asks UGCGamePlayer::SwitchPlayer (at its offset) to
// hand the player the member's body and drops the member reference the event held.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "sim/engine/objects.hpp"
#include "sim/world/rotation.hpp"
#include "sim/world/world.hpp"

namespace tirramund::sim {

// Every constructed object has its class and outer where the engine keeps them.
inline constexpr std::size_t kObjectClass = 16;   // pointer
inline constexpr std::size_t kObjectOuter = 32;   // pointer
// A class object reaches its default object.
inline constexpr std::size_t kClassObjectSize = engine::class_object::kDefaultObject + sizeof(std::uintptr_t);
inline constexpr std::size_t kSwitchEventSize = 128;
// Events waiting at one target; more are dropped (their reference released).
inline constexpr std::size_t kMaxPendingGameEvents = 64;
// Frames between dispatch and the game handling a switch event.
inline constexpr std::uint32_t kDefaultHandoverFrames = 3;

// Registers a class the game's class lookup finds by name (in the published game image).
std::uintptr_t register_game_class(GameImage& image, ObjectArena& objects, const std::u16string& name,
                                   std::size_t instance_size);
// Forgets every class registered with these objects. Called before they go away, so a later image
// mapped at the same base (or a class object at a reused address) never reaches a dead arena.
void forget_game_classes(const ObjectArena& objects);

class SwitchEventQueue {
public:
    SwitchEventQueue(GameImage& image, const World& world) : image_(image), world_(world) {}

    // Queues an event dispatched in the world's current frame.
    void push(std::uintptr_t event);
    // Handles, for game_player, the events dispatched handover_frames or more frames ago; a body
    // handed over is moved by displacement (where the game puts a body it hands over). While blocked
    // nothing is handled.
    void handle_due(std::uintptr_t game_player, std::uint32_t handover_frames, bool blocked,
                    const Vec3& displacement = {});
    std::size_t pending() const;
    std::uint64_t handled() const;

private:
    struct Pending {
        std::uintptr_t event;
        std::uint64_t frame;
    };
    GameImage& image_;
    const World& world_;
    mutable std::mutex mutex_;
    std::deque<Pending> pending_;
    std::uint64_t handled_ = 0;
};

// Installs find class, construct object and dispatch event.
void install_game_event_functions(GameImage& image);

}  // namespace tirramund::sim
