/*
 * Carries the meteor step's requests into the game through guarded calls, with 0 or false as the
 * answer when one fails.
 */
#include "native/world/meteor_calls.hpp"

#include "native/identity/code_identity.hpp"
#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_world.hpp"
#include "native/game/object_path_name.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

namespace sig = layout::signatures;
using F = layout::GameFunctionId;

}  // namespace

std::uintptr_t GameMeteors::meteor_class() const {
    // The setter is checked although the getter is called next: meteor_step asks for the class
    // before it sets a state, so a 0 here also keeps it from reaching set_state.
    if (!code_identity_matches(game_.image(), F::meteor_state_setter)) return 0;
    std::uintptr_t meteor_class = 0;
    if (!platform::guarded_call(game_function_as<sig::MeteorStaticClass>(game_.image(), F::meteor_static_class),
                                meteor_class)) {
        return 0;
    }
    return meteor_class;
}

std::u16string GameMeteors::path_name(std::uintptr_t actor) const {
    return object_path_name(game_, actor, kMaxMeteorPathCharacters);
}

// Makes no identity check of its own and relies on meteor_class having returned a class first.
bool GameMeteors::set_state(std::uintptr_t actor, std::uint8_t state) const {
    return platform::guarded_call(game_function_as<sig::MeteorStateSetter>(game_.image(), F::meteor_state_setter), actor,
                                  state);
}

}  // namespace tirramund::native
