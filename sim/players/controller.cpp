/*
 * Links controllers to the pawns they drive by reading and writing raw fields of game objects, and
 * projects world points for the player's camera. possess writes both sides of a link and a control
 * flag; take_body undoes only part of that, and give_back_body runs possess again.
 * follow_pawn_with_camera stores a camera location and yaw in the controller and project_to_screen
 * reads them back, so a projection is only as fresh as the last follow call.
 */
#include "sim/players/controller.hpp"

#include <cmath>

#include "sim/engine/actors.hpp"
#include "sim/engine/hud.hpp"
#include "sim/players/hud.hpp"

namespace tirramund::sim {
namespace {


constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
// Points closer to the camera plane than this are behind it for the projection.
constexpr float kNearPlane = 1.0f;

std::uintptr_t create_controller(ObjectArena& objects, const char* class_name) {
    const std::uintptr_t controller = objects.create(class_name, kActorObjectSize);
    put<std::uint8_t>(controller + kActorTickEnabled, 1);
    return controller;
}

// Touches only the kControlled bits, so the other flags sharing the byte survive.
void set_control_flag(std::uintptr_t pawn, bool controlled) {
    auto flags = get<std::uint8_t>(pawn + engine::pawn::kControlFlags);
    flags = static_cast<std::uint8_t>(controlled ? (flags | engine::pawn::kControlled)
                                                 : (flags & ~engine::pawn::kControlled));
    put(pawn + engine::pawn::kControlFlags, flags);
}

// The controller lets go of the body: it no longer drives it until it is given back.
void TIRRAMUND_GAME_ABI take_body(std::uintptr_t pawn, std::uintptr_t controller) {
    // The pawn's own controller pointer is left as it was; only the flag and the controller's side
    // of the link are cleared.
    set_control_flag(pawn, false);
    // A controller that has already moved on to another pawn keeps that one.
    if (controller != 0 && get<std::uintptr_t>(controller + kControllerPawn) == pawn) {
        put<std::uintptr_t>(controller + kControllerPawn, 0);
    }
}

void TIRRAMUND_GAME_ABI give_back_body(std::uintptr_t pawn, std::uintptr_t controller) {
    if (controller == 0) return;
    possess(controller, pawn);
}

// ProjectWorldLocationToScreen through the player's camera; the viewport is the HUD's canvas.
bool TIRRAMUND_GAME_ABI project_to_screen(std::uintptr_t controller, const float* world, float* screen, bool) {
    const std::uintptr_t hud = get<std::uintptr_t>(controller + kControllerHud);
    if (hud == 0) return false;
    const std::uintptr_t canvas = get<std::uintptr_t>(hud + engine::hud::kCanvas);
    if (canvas == 0) return false;
    const float width = get<float>(canvas + engine::canvas::kWidth);
    const float height = get<float>(canvas + engine::canvas::kHeight);
    const float yaw = get<float>(controller + kControllerCameraYaw) * kDegreesToRadians;
    const float dx = world[0] - get<float>(controller + kControllerCameraLocation);
    const float dy = world[1] - get<float>(controller + kControllerCameraLocation + 4);
    const float dz = world[2] - get<float>(controller + kControllerCameraLocation + 8);
    const float depth = dx * std::cos(yaw) + dy * std::sin(yaw);
    // The negated comparison also rejects a NaN depth, which a plain depth <= kNearPlane would let
    // through.
    if (!(depth > kNearPlane)) return false;
    const float right = -dx * std::sin(yaw) + dy * std::cos(yaw);
    // Half the width over the tangent of half the horizontal field of view. At 90 degrees the
    // tangent is 1, so a canvas 1920 wide gives 960, and a point with right equal to depth lands
    // on the right edge, x = 1920.
    const float focal = (width / 2.0f) / std::tan(kCameraFieldOfViewDegrees / 2.0f * kDegreesToRadians);
    screen[0] = width / 2.0f + right / depth * focal;
    // Screen y grows downwards, so a point above the camera gets a smaller y. The camera has no
    // pitch, so dz needs no rotation.
    screen[1] = height / 2.0f - dz / depth * focal;
    return std::isfinite(screen[0]) && std::isfinite(screen[1]);
}

}  // namespace

std::uintptr_t create_ai_controller(ObjectArena& objects, std::uintptr_t pawn) {
    const std::uintptr_t controller = create_controller(objects, "ClanAIController");
    // Kept apart from the pawn's current controller so that switch_player can still find it while
    // the player drives this pawn.
    put(pawn + kCharacterOwnController, controller);
    possess(controller, pawn);
    return controller;
}

std::uintptr_t create_player_controller(ObjectArena& objects) {
    const std::uintptr_t controller = create_controller(objects, "ClanPlayerController");
    put<std::uint8_t>(controller + kControllerIsPlayer, 1);
    return controller;
}

void possess(std::uintptr_t controller, std::uintptr_t pawn) {
    const auto previous = get<std::uintptr_t>(controller + kControllerPawn);
    // The old pawn is released only while it still names this controller; if another has possessed
    // it since, that newer link must stay.
    if (previous != 0 && previous != pawn && get<std::uintptr_t>(previous + engine::pawn::kController) == controller) {
        put<std::uintptr_t>(previous + engine::pawn::kController, 0);
        set_control_flag(previous, false);
    }
    // The pawn's former controller is not touched and may still point here; switch_player clears
    // that side before it calls possess.
    put(controller + kControllerPawn, pawn);
    put(pawn + engine::pawn::kController, controller);
    set_control_flag(pawn, true);
}

void follow_pawn_with_camera(std::uintptr_t player_controller) {
    const auto pawn = get<std::uintptr_t>(player_controller + kControllerPawn);
    if (pawn == 0) return;
    const Vec3 location = actor_location(pawn);
    const float yaw = actor_rotation(pawn).yaw;
    const float radians = yaw * kDegreesToRadians;
    // With the pawn at (1000, 0, 0) and yaw 0, the camera goes to (600, 0, 150).
    put(player_controller + kControllerCameraLocation, location.x - kCameraDistance * std::cos(radians));
    put(player_controller + kControllerCameraLocation + 4, location.y - kCameraDistance * std::sin(radians));
    put(player_controller + kControllerCameraLocation + 8, location.z + kCameraHeight);
    put(player_controller + kControllerCameraYaw, yaw);
}

void install_controller_functions(GameImage& image) {
    image.set_body<GameFunctionId::take_body>(&take_body);
    image.set_body<GameFunctionId::give_back_body>(&give_back_body);
    image.set_body<GameFunctionId::project_to_screen>(&project_to_screen);
}

}  // namespace tirramund::sim
