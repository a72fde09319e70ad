/*
 * Wraps individual game functions so that a fault inside one comes back as false instead of ending
 * the process. Each method works out the function's address from the stored image, casts it to the
 * matching signature and passes it to guarded_call together with the arguments. Where a result is
 * wanted, its variable comes directly after the function and before the game's own arguments. The
 * methods add no check of the calling thread or of the addresses they are given, so callers do
 * that beforehand.
 */
#include "native/game/game_calls.hpp"

#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

using F = layout::GameFunctionId;
namespace sig = layout::signatures;

}  // namespace

// True with a character of 0 is a normal answer, so callers test both the return value and the
// character.
bool GameCalls::member_character(std::uintptr_t clan, std::uint32_t member, std::uintptr_t& character) const {
    return platform::guarded_call(game_function_as<sig::GetMemberCharacter>(image_, F::get_member_character), character,
                                  clan, member);
}

// Takes the address where the weak reference is stored, not the reference's value.
bool GameCalls::resolve_weak_reference(std::uintptr_t reference_address, std::uintptr_t& object) const {
    return platform::guarded_call(game_function_as<sig::ResolveWeakReference>(image_, F::resolve_weak_reference),
                                  object, reference_address);
}

// The return value and moved answer different questions: true with moved false means the call
// completed but the game reported no move.
bool GameCalls::move_actor(std::uintptr_t actor, const Vec3f& location, const Rotator3f& rotation,
                           bool& moved) const {
    // The game receives plain float pointers, so both arrays must keep their three values in the
    // order the aliases give. The cast passes the null as void* instead of std::nullptr_t.
    return platform::guarded_call(game_function_as<sig::MoveActor>(image_, F::move_actor), moved, actor,
                                  location.data(), rotation.data(), false, static_cast<void*>(nullptr),
                                  layout::kTeleportPhysics);
}

bool GameCalls::teleport_actor(std::uintptr_t actor, const Vec3f& location, const Rotator3f& rotation,
                               bool& teleported) const {
    return platform::guarded_call(game_function_as<sig::TeleportActor>(image_, F::teleport_actor), teleported, actor,
                                  location.data(), rotation.data(), false, false);
}

// There is no output here, so true says that the call completed, not that the tick state changed;
// actor_tick_enabled can read it back.
bool GameCalls::set_actor_tick_enabled(std::uintptr_t actor, bool enabled) const {
    return platform::guarded_call(game_function_as<sig::SetActorTickEnabled>(image_, F::set_actor_tick_enabled), actor,
                                  enabled);
}

bool GameCalls::actor_tick_enabled(std::uintptr_t actor, bool& enabled) const {
    return platform::guarded_call(game_function_as<sig::IsActorTickEnabled>(image_, F::is_actor_tick_enabled), enabled,
                                  actor);
}

bool GameCalls::set_component_tick_enabled(std::uintptr_t component, bool enabled) const {
    return platform::guarded_call(
        game_function_as<sig::SetComponentTickEnabled>(image_, F::set_component_tick_enabled), component, enabled);
}

bool GameCalls::component_tick_enabled(std::uintptr_t component, bool& enabled) const {
    return platform::guarded_call(game_function_as<sig::IsComponentTickEnabled>(image_, F::is_component_tick_enabled),
                                  enabled, component);
}

bool GameCalls::set_logic_enabled(std::uintptr_t character, bool enabled) const {
    return platform::guarded_call(game_function_as<sig::SetLogicEnabled>(image_, F::set_logic_enabled), character,
                                  enabled);
}

// clan and process are both plain integers, so swapping them would compile without a warning.
bool GameCalls::set_update_enabled(std::uintptr_t clan, std::uintptr_t process, bool enabled) const {
    return platform::guarded_call(game_function_as<sig::SetUpdateEnabled>(image_, F::set_update_enabled), clan, process,
                                  enabled);
}

// The game function writes the angles through its second argument and also returns a pointer,
// which is not used. The local array keeps a partly written result away from the caller when the
// call faults.
bool GameCalls::quat_to_rotator(const Quat4f& quat, Rotator3f& rotator) const {
    Rotator3f out{};
    float* result = nullptr;
    if (!platform::guarded_call(game_function_as<sig::QuatToRotator>(image_, F::quat_to_rotator), result, quat.data(),
                                out.data())) {
        return false;
    }
    rotator = out;
    return true;
}

bool GameCalls::finish_custom_animation(std::uintptr_t holder) const {
    return platform::guarded_call(game_function_as<sig::FinishCustomAnimation>(image_, F::finish_custom_animation),
                                  holder);
}

// pawn comes before controller, as in give_back_body, and both are plain integers that the
// compiler cannot tell apart.
bool GameCalls::take_body(std::uintptr_t pawn, std::uintptr_t controller) const {
    return platform::guarded_call(game_function_as<sig::TakeBody>(image_, F::take_body), pawn, controller);
}

bool GameCalls::give_back_body(std::uintptr_t pawn, std::uintptr_t controller) const {
    return platform::guarded_call(game_function_as<sig::GiveBackBody>(image_, F::give_back_body), pawn, controller);
}

}  // namespace tirramund::native
