#pragma once
// The game functions the session adapter calls, each through a guarded call at image base + its RVA.
// Every call returns false when the game faulted inside it (its outputs are then untouched); the
// caller decides which message that failure carries.

#include <array>
#include <cstdint>
#include <utility>

#include "native/layout/game_layout.hpp"
#include "native/identity/image_identity.hpp"
#include "native/identity/pinned_identity.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {

using Vec3f = std::array<float, 3>;      // location x, y, z
using Rotator3f = std::array<float, 3>;  // pitch, yaw, roll in degrees
using Quat4f = std::array<float, 4>;     // x, y, z, w

class GameCalls {
public:
    explicit GameCalls(const GameImage& image) : image_(image) {}

    // (clan, member ID) -> the member's character, 0 when it has none.
    bool member_character(std::uintptr_t clan, std::uint32_t member, std::uintptr_t& character) const;
    // The object a weak reference stored at reference_address names, 0 when none.
    bool resolve_weak_reference(std::uintptr_t reference_address, std::uintptr_t& object) const;
    // No sweep, teleport; moved tells whether the game reports the move done.
    bool move_actor(std::uintptr_t actor, const Vec3f& location, const Rotator3f& rotation, bool& moved) const;
    // Not a test, with checks; teleported tells whether the game reports success.
    bool teleport_actor(std::uintptr_t actor, const Vec3f& location, const Rotator3f& rotation,
                        bool& teleported) const;
    bool set_actor_tick_enabled(std::uintptr_t actor, bool enabled) const;
    bool actor_tick_enabled(std::uintptr_t actor, bool& enabled) const;
    bool set_component_tick_enabled(std::uintptr_t component, bool enabled) const;
    bool component_tick_enabled(std::uintptr_t component, bool& enabled) const;
    bool set_logic_enabled(std::uintptr_t character, bool enabled) const;
    bool set_update_enabled(std::uintptr_t clan, std::uintptr_t process, bool enabled) const;
    bool quat_to_rotator(const Quat4f& quat, Rotator3f& rotator) const;
    bool finish_custom_animation(std::uintptr_t holder) const;
    bool take_body(std::uintptr_t pawn, std::uintptr_t controller) const;
    bool give_back_body(std::uintptr_t pawn, std::uintptr_t controller) const;

    const GameImage& image() const { return image_; }

private:
    GameImage image_;
};

// The game function at image base + its RVA, as a pointer of the given signature.
template <class Signature>
Signature game_function_as(const GameImage& image, layout::GameFunctionId id) {
    return reinterpret_cast<Signature>(image.address(layout::game_function(id).rva));
}

// A guarded call of the game function, refused (false, nothing called) where this build's offset of
// it is not known, as for the functions still at the stand-in's offsets in the real profile.
template <class Signature, class... Args>
bool call_if_known(const GameImage& image, layout::GameFunctionId id, Args&&... args) {
    if (!function_offset_known(id)) return false;
    return platform::guarded_call(game_function_as<Signature>(image, id), std::forward<Args>(args)...);
}

// Guarded reads of one value of an object's field (object + offset).
template <class T>
bool read_field(std::uintptr_t object, std::size_t offset, T& out);

}  // namespace tirramund::native

#include "platform/guarded_memory.hpp"

namespace tirramund::native {

template <class T>
bool read_field(std::uintptr_t object, std::size_t offset, T& out) {
    if (object == 0) return false;
    return platform::guarded_read_value(object + offset, out);
}

}  // namespace tirramund::native
