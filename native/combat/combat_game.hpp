#pragma once
// Combat replication's view of the game and of the presentation channel. The game side
// (combat_calls.hpp) reads and calls the game under the fault guards; tests give their own.
// Fields of the game's objects (the combat service's fight, the damage event) are read by the
// rules themselves with guarded reads at the offsets of game_layout_combat.hpp.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/presentation_event.hpp"
#include "native/game/game_calls.hpp"

namespace tirramund::native {

// Location x, y, z, then rotation pitch, yaw, roll: where a fight begins.
using Placement = std::array<float, 6>;

class CombatGame {
public:
    virtual ~CombatGame() = default;
    // The object a weak reference stored at reference_address names; 0 when none or unreadable.
    virtual std::uintptr_t resolve(std::uintptr_t reference_address) const = 0;
    // The local member for the local character, a puppet's member, a roster member's own character;
    // else 0. Throws "ERROR: live clan member process required" for a roster entry without one.
    virtual std::uint32_t member_of(std::uintptr_t actor) const = 0;
    // A game character that no clan member plays and that is no human.
    virtual bool is_animal(std::uintptr_t actor) const = 0;
    // Full path name as printable ASCII; empty when there is none.
    virtual std::string path_name(std::uintptr_t object) const = 0;
    // The member's character (the game's lookup); 0 when it has none.
    virtual std::uintptr_t member_character(std::uint32_t member) const = 0;
    // The actor's first service whose class chain names class_name; 0 when none.
    virtual std::uintptr_t service(std::uintptr_t actor, std::string_view class_name) const = 0;
    // The world's animal of that full path name; 0 when none.
    virtual std::uintptr_t find_animal(std::string_view path) const = 0;
    virtual bool read_health(std::uintptr_t health_service, float& health) const = 0;
    // Calls the health setter unless the health already is the value; true when it then is.
    virtual bool set_health(std::uintptr_t health_service, float health) const = 0;
    virtual bool request_wound(std::uintptr_t character, std::uint32_t value) const = 0;
    // Outcome 4 or 5 through the game's finishing functions.
    virtual bool finish_combat(std::uintptr_t combat_service, std::uint8_t outcome) const = 0;
    // The game's combat start function on the service against the character, flag 0.
    virtual bool start_combat(std::uintptr_t combat_service, std::uintptr_t character) const = 0;
    // The actor's root location and rotation.
    virtual bool read_placement(std::uintptr_t actor, Placement& placement) const = 0;
    virtual bool place(std::uintptr_t actor, const Placement& placement) const = 0;
};

// Where combat replication's results go: events to the presentation channel, diagnostic lines to
// the presentation log.
class CombatOutlet {
public:
    virtual ~CombatOutlet() = default;
    virtual void publish(const exchange::PresentationEvent& event) = 0;
    // One whole line, line feed included.
    virtual void log_line(std::string line) = 0;
};

}  // namespace tirramund::native
