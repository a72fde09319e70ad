/*
 * Builds characters as linked objects in raw memory and supplies the game functions that move
 * them, switch ticks and logic, and report rotation and bounds. An actor has no position of its
 * own here: moves, teleports and reads all go through its root component's world transform, so the
 * root pointer must be set before an actor is placed or its location read. The game functions
 * check their input and then use the same place_actor that other code calls directly. Tick, logic
 * and animation state are plain flags that the setters write and the getters read back.
 */
#include "sim/characters/character.hpp"

#include <cmath>

#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"
#include "sim/characters/audio.hpp"
#include "sim/image/object_names.hpp"
#include "sim/characters/skeleton.hpp"

namespace tirramund::sim {
namespace {


// A vector is three adjacent floats, x, y, z, 4 bytes apart; write_vec3 uses the same layout.
Vec3 read_vec3(std::uintptr_t address) { return Vec3{get<float>(address), get<float>(address + 4), get<float>(address + 8)}; }
void write_vec3(std::uintptr_t address, const Vec3& value) {
    put(address, value.x);
    put(address + 4, value.y);
    put(address + 8, value.z);
}
// The game passes angles as pitch, yaw, roll, in that order.
Rotator read_rotator(const float* values) { return Rotator{values[0], values[1], values[2]}; }

// 0 means no root. The move and teleport bodies test for that; place_actor and the location
// readers expect a root to exist.
std::uintptr_t root_of(std::uintptr_t actor) { return get<std::uintptr_t>(actor + engine::actor::kRootComponent); }

// Rejects NaN as well as infinity. One such value stored in the root would spread into every later
// distance or speed worked out from it.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Rotator& r) { return std::isfinite(r.pitch) && std::isfinite(r.yaw) && std::isfinite(r.roll); }

// SetActorLocationAndRotation: the stand-in has nothing to sweep against, so every move of an actor
// with a root component succeeds.
bool TIRRAMUND_GAME_ABI move_actor(std::uintptr_t actor, const float* location, const float* rotation, bool,
                                   void*, std::uint8_t) {
    // Both arrays are read before any check, so location and rotation must each point to three
    // floats even for a call that fails.
    const Vec3 target{location[0], location[1], location[2]};
    const Rotator turn = read_rotator(rotation);
    // All checks come before the write, so a failed move leaves both location and rotation as they
    // were.
    if (root_of(actor) == 0 || !finite(target) || !finite(turn)) return false;
    place_actor(actor, target, turn);
    return true;
}

// TeleportTo: a test only reports whether the teleport could happen.
bool TIRRAMUND_GAME_ABI teleport_actor(std::uintptr_t actor, const float* location, const float* rotation,
                                       bool is_test, bool) {
    const Vec3 target{location[0], location[1], location[2]};
    const Rotator turn = read_rotator(rotation);
    if (root_of(actor) == 0 || !finite(target) || !finite(turn)) return false;
    // A test runs the same checks and gives the same answer as a real teleport, but leaves the
    // actor in place.
    if (!is_test) place_actor(actor, target, turn);
    return true;
}

void TIRRAMUND_GAME_ABI set_actor_tick(std::uintptr_t actor, bool enabled) {
    // Actor and component ticks are separate bytes: switching off an actor's tick does not touch
    // its components.
    put<std::uint8_t>(actor + kActorTickEnabled, enabled ? 1 : 0);
}
bool TIRRAMUND_GAME_ABI is_actor_tick(std::uintptr_t actor) { return actor_tick_enabled(actor); }
void TIRRAMUND_GAME_ABI set_component_tick(std::uintptr_t component, bool enabled) {
    put<std::uint8_t>(component + kComponentTickEnabled, enabled ? 1 : 0);
}
bool TIRRAMUND_GAME_ABI is_component_tick(std::uintptr_t component) { return component_tick_enabled(component); }

void TIRRAMUND_GAME_ABI set_logic(std::uintptr_t character, bool enabled) {
    // Only the logic bit changes; the field is read first so that its other bits survive.
    std::uint32_t flags = get<std::uint32_t>(character + engine::character::kFlags);
    flags = enabled ? (flags | engine::character::kLogicEnabled) : (flags & ~engine::character::kLogicEnabled);
    put(character + engine::character::kFlags, flags);
}

float* TIRRAMUND_GAME_ABI quat_to_rotator(const float* quat, float* out) {
    // The quaternion is given as x, y, z, w, the order in which place_actor stores it at
    // kWorldRotation.
    const Rotator r = to_rotator(Quat{quat[0], quat[1], quat[2], quat[3]});
    out[0] = r.pitch;
    out[1] = r.yaw;
    out[2] = r.roll;
    return out;
}

void TIRRAMUND_GAME_ABI finish_custom_animation(std::uintptr_t holder) {
    const auto state = get<std::uintptr_t>(holder + engine::custom_animation::kState);
    // Finishing clears only the active byte. The state object stays attached, so the animation can
    // be set playing again.
    if (state != 0) put<std::uint8_t>(state + engine::custom_animation::kActive, 0);
}

// GetActorBounds: a box of the character's extent around its location.
void TIRRAMUND_GAME_ABI actor_bounds(std::uintptr_t actor, bool, float* origin, float* extent) {
    const Vec3 location = actor_location(actor);
    // The half size is fixed and does not turn with the actor. With the default extent, an actor
    // at z 100 has a box from z 12 to 188.
    const Vec3 half = read_vec3(actor + kCharacterBoundsExtent);
    origin[0] = location.x;
    origin[1] = location.y;
    origin[2] = location.z;
    extent[0] = half.x;
    extent[1] = half.y;
    extent[2] = half.z;
}

// Components start with their tick on, as component_tick_enabled then reports.
std::uintptr_t create_component(ObjectArena& objects, const char* class_name) {
    const std::uintptr_t component = objects.create(class_name, kComponentObjectSize);
    put<std::uint8_t>(component + kComponentTickEnabled, 1);
    return component;
}

}  // namespace

Character create_character(ObjectArena& objects, std::uint32_t member_id, const Vec3& location,
                           const Rotator& rotation, std::uintptr_t mesh_asset, const std::u16string& mesh_path) {
    Character c;
    c.actor = objects.create("BP_ClanCharacter_C", kActorObjectSize);
    c.root = create_component(objects, "CapsuleComponent");
    c.mesh = create_component(objects, "SkeletalMeshComponent");
    c.movement = create_component(objects, "CharacterMovementComponent");
    c.animation_instance = objects.create("ClanAnimInstance", kAnimationInstanceSize);
    c.custom_animation = objects.create("CustomAnimationHolder", kCustomAnimationHolderSize);
    c.custom_animation_state = objects.create("CustomAnimationState", kCustomAnimationStateSize);
    // A given asset is used as it is and mesh_path is ignored, which lets several bodies share one
    // mesh identity.
    if (mesh_asset == 0) {
        mesh_asset = objects.create("SkeletalMesh", kMeshAssetSize);
        set_path_name(mesh_asset, mesh_path);
    }
    c.mesh_asset = mesh_asset;

    // These links are what the game functions follow. The root link is also needed by place_actor
    // at the end of this function.
    put(c.actor + engine::actor::kRootComponent, c.root);
    put(c.actor + engine::character::kMesh, c.mesh);
    put(c.actor + engine::character::kMovement, c.movement);
    put(c.actor + engine::character::kMemberId, member_id);
    // Writes the whole flags field, so a new character starts with the logic bit alone.
    put(c.actor + engine::character::kFlags, engine::character::kLogicEnabled);
    put(c.actor + engine::character::kCustomAnimation, c.custom_animation);
    put(c.custom_animation + engine::custom_animation::kState, c.custom_animation_state);
    put<std::uint8_t>(c.actor + kActorTickEnabled, 1);
    write_vec3(c.actor + kCharacterBoundsExtent, kDefaultBoundsExtent);

    put(c.mesh + engine::skeletal_mesh::kMeshAsset, mesh_asset);
    put(c.mesh + engine::skeletal_mesh::kAnimationInstance, c.animation_instance);
    put<std::uint8_t>(c.mesh + engine::skeletal_mesh::kUpdate, 1);
    // The relative transform is nine floats: location at 0, rotation at 12, scale at 24. Offset 16
    // is therefore the yaw, between pitch and roll.
    put(c.mesh + engine::skeletal_mesh::kRelativeTransform + 16, -90.0f);  // the mesh faces the capsule's forward
    // Scale must be written as 1 on each axis; a scale of 0 would flatten the mesh.
    for (std::size_t axis = 0; axis < 3; ++axis) put(c.mesh + engine::skeletal_mesh::kRelativeTransform + 24 + 4 * axis, 1.0f);
    // Offset 8 is the location's z. The value matches the half height in kDefaultBoundsExtent:
    // with the root at z 100, the mesh origin lies at 12, the bottom of the box.
    put(c.mesh + engine::skeletal_mesh::kRelativeTransform + 8, -88.0f);   // feet on the ground

    // Needs the actor, mesh and animation instance, so it runs after they are created.
    attach_skeleton(objects, c);
    attach_audio_component(objects, c.actor);
    place_actor(c.actor, location, rotation);
    return c;
}

Vec3 actor_location(std::uintptr_t actor) { return read_vec3(root_of(actor) + engine::scene_component::kWorldLocation); }

// The root stores a quaternion, so the angles are worked out on each read and may differ from
// those given to place_actor by rounding.
Rotator actor_rotation(std::uintptr_t actor) {
    const std::uintptr_t rotation = root_of(actor) + engine::scene_component::kWorldRotation;
    return to_rotator(Quat{get<float>(rotation), get<float>(rotation + 4), get<float>(rotation + 8),
                           get<float>(rotation + 12)});
}

// Writes the root's world transform and nothing else; the mesh keeps its transform relative to the
// root. Values are not checked here, so callers must pass finite ones.
void place_actor(std::uintptr_t actor, const Vec3& location, const Rotator& rotation) {
    const std::uintptr_t root = root_of(actor);
    const Quat q = to_quat(rotation);
    put(root + engine::scene_component::kWorldRotation, q.x);
    put(root + engine::scene_component::kWorldRotation + 4, q.y);
    put(root + engine::scene_component::kWorldRotation + 8, q.z);
    put(root + engine::scene_component::kWorldRotation + 12, q.w);
    write_vec3(root + engine::scene_component::kWorldLocation, location);
}

void place_actor(std::uintptr_t actor, const Vec3& location) {
    write_vec3(root_of(actor) + engine::scene_component::kWorldLocation, location);
}

bool actor_tick_enabled(std::uintptr_t actor) { return get<std::uint8_t>(actor + kActorTickEnabled) != 0; }
bool component_tick_enabled(std::uintptr_t component) {
    return get<std::uint8_t>(component + kComponentTickEnabled) != 0;
}
bool logic_enabled(std::uintptr_t character) {
    return (get<std::uint32_t>(character + engine::character::kFlags) & engine::character::kLogicEnabled) != 0;
}

// Sets the same byte that finish_custom_animation clears, reached directly through the character's
// own record.
void set_custom_animation_playing(const Character& character, bool playing) {
    put<std::uint8_t>(character.custom_animation_state + engine::custom_animation::kActive, playing ? 1 : 0);
}

// Follows actor to holder to state; a missing holder or state counts as not playing.
bool custom_animation_playing(std::uintptr_t actor) {
    const auto holder = get<std::uintptr_t>(actor + engine::character::kCustomAnimation);
    if (holder == 0) return false;
    const auto state = get<std::uintptr_t>(holder + engine::custom_animation::kState);
    return state != 0 && get<std::uint8_t>(state + engine::custom_animation::kActive) != 0;
}

void install_character_functions(GameImage& image) {
    image.set_body<GameFunctionId::move_actor>(&move_actor);
    image.set_body<GameFunctionId::teleport_actor>(&teleport_actor);
    image.set_body<GameFunctionId::set_actor_tick_enabled>(&set_actor_tick);
    image.set_body<GameFunctionId::is_actor_tick_enabled>(&is_actor_tick);
    image.set_body<GameFunctionId::set_component_tick_enabled>(&set_component_tick);
    image.set_body<GameFunctionId::is_component_tick_enabled>(&is_component_tick);
    image.set_body<GameFunctionId::set_logic_enabled>(&set_logic);
    image.set_body<GameFunctionId::quat_to_rotator>(&quat_to_rotator);
    image.set_body<GameFunctionId::finish_custom_animation>(&finish_custom_animation);
    image.set_body<GameFunctionId::actor_bounds>(&actor_bounds);
}

}  // namespace tirramund::sim
