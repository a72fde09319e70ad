/*
 * Supplies the bodies of two game functions and enters them in the image: one moves an actor
 * during the call itself, the other only leaves a request for a later frame.
 */
#include "sim/combat/laboratory_functions.hpp"

#include "sim/characters/character.hpp"
#include "sim/combat/combat.hpp"
#include "sim/image/game_image.hpp"

namespace tirramund::sim {
namespace {

bool TIRRAMUND_GAME_ABI placement(std::uintptr_t actor, const float* location, const float* rotation) {
    // A zero actor gives false before either pointer is read; otherwise location and rotation must
    // each hold three readable floats.
    if (actor == 0) return false;
    place_actor(actor, Vec3{location[0], location[1], location[2]}, Rotator{rotation[0], rotation[1], rotation[2]});
    return true;
}

// Queued: the fight comes to its lethal outcome at the next frame.
void TIRRAMUND_GAME_ABI lethal_outcome(std::uintptr_t combat_service) { queue_lethal_outcome(combat_service); }

}  // namespace

void install_laboratory_functions(GameImage& image) {
    image.set_body<GameFunctionId::placement>(&placement);
    image.set_body<GameFunctionId::lethal_outcome>(&lethal_outcome);
}

}  // namespace tirramund::sim
