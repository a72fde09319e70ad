/*
 * Simulates the path from key events to pawn movement. create_static_keys lays out key values in
 * the image; input_key and input_axis recognise them by name, drop the reference held by the
 * passed copy, and store held keys and axis values in the controller. Once a frame
 * drive_pawn_by_input turns held W, S, A and D into movement input on the pawn, moves the pawn by
 * the sum and clears it. Key details with a shared count of zero make their key unknown to both
 * input functions.
 */
#include "sim/players/player_input.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "sim/characters/character.hpp"
#include "sim/players/controller.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/input.hpp"
#include "sim/image/game_image.hpp"

namespace tirramund::sim {
namespace {

namespace key_value = engine::key_value;
namespace reference_controller = engine::reference_controller;

constexpr std::size_t kStaticKeyCount = std::size(engine::kStaticKeys);
constexpr std::size_t kAxisKeyCount = std::size(engine::kAxisKeys);
// Key names: this base plus the key's index (static keys, then the axis keys).
constexpr std::uint64_t kKeyNameBase = 0x4B00;
constexpr std::size_t kKeyDetailsSize = 64;
constexpr std::size_t kReferenceControllerSize = 32;
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// The index of a key value's name; -1 for no key of ours.
int key_index(const void* key) {
    std::uint64_t name = 0;
    std::memcpy(&name, static_cast<const char*>(key) + key_value::kName, sizeof name);
    // Static keys take the first indices and axis keys follow them, in the order in which
    // create_static_keys names them.
    if (name < kKeyNameBase || name >= kKeyNameBase + kStaticKeyCount + kAxisKeyCount) return -1;
    return static_cast<int>(name - kKeyNameBase);
}

// The callee's part of taking a key by value: the copy's shared reference goes.
void release_copy(const void* key) {
    std::uintptr_t controller = 0;
    std::memcpy(&controller, static_cast<const char*>(key) + key_value::kReferenceController, sizeof controller);
    if (controller == 0) return;
    // Only the count changes; nothing is destroyed when it reaches zero.
    put(controller + reference_controller::kSharedCount,
        get<std::int32_t>(controller + reference_controller::kSharedCount) - 1);
}

bool key_details_alive(const void* key) {
    std::uintptr_t controller = 0;
    std::memcpy(&controller, static_cast<const char*>(key) + key_value::kReferenceController, sizeof controller);
    // A key without a reference controller counts as alive, since it has no count that could run
    // out.
    return controller == 0 || get<std::int32_t>(controller + reference_controller::kSharedCount) > 0;
}

// The static key table is searched first, then '0' and '1' pick an axis key. A result of 0 means
// the character has no key, and callers test for it.
std::uintptr_t key_rva_of(char character) {
    for (const auto& key : engine::kStaticKeys) {
        if (key.character == character) return key.rva;
    }
    if (character == '0' || character == '1') return engine::kAxisKeys[character - '0'];
    return 0;
}

bool TIRRAMUND_GAME_ABI input_key(std::uintptr_t controller, const void* key, std::uint8_t event, float, bool) {
    const int index = key_index(key);
    // A key whose details died is no key the engine knows any more.
    const bool alive = key_details_alive(key);
    // The alive check has to come before this: if the copy held the last reference, the count
    // would already read 0 afterwards. The release also precedes each return, because a rejected
    // key's copy has to give up its reference too.
    release_copy(key);
    if (index < 0 || static_cast<std::size_t>(index) >= kStaticKeyCount || !alive) return false;
    auto held = get<std::uint32_t>(controller + kControllerHeldKeys);
    // One bit of a 32-bit field per static key, which limits the table to 32 keys.
    const std::uint32_t bit = 1u << index;
    // An event other than kPressed clears the bit, and a repeated press leaves it set.
    held = event == engine::kPressed ? (held | bit) : (held & ~bit);
    put(controller + kControllerHeldKeys, held);
    const char character = engine::kStaticKeys[index].character;
    // The held state is updated even without a pawn; only the handled result depends on having a
    // pawn and a binding.
    return get<std::uintptr_t>(controller + kControllerPawn) != 0 &&
           std::strchr(kBoundKeys, character) != nullptr;
}

// Axis 0 turns the pawn (degrees), axis 1 is only kept.
bool TIRRAMUND_GAME_ABI input_axis(std::uintptr_t controller, const void* key, float value, float, std::int32_t,
                                   bool) {
    // Rebased so that the first axis key is 0. Static keys and unknown keys both come out negative
    // and are rejected below.
    const int index = key_index(key) - static_cast<int>(kStaticKeyCount);
    const bool alive = key_details_alive(key);
    release_copy(key);
    if (index < 0 || static_cast<std::size_t>(index) >= kAxisKeyCount || !alive) return false;
    // Stored before the pawn check, so the last axis value is kept even when the call returns
    // false.
    put(controller + kControllerAxisValues + 4 * static_cast<std::size_t>(index), value);
    const auto pawn = get<std::uintptr_t>(controller + kControllerPawn);
    if (pawn == 0) return false;
    if (index == 0) {
        Rotator rotation = actor_rotation(pawn);
        // The value is added as it is, with no scaling by time and no wrapping at 360 degrees.
        rotation.yaw += value;
        place_actor(pawn, actor_location(pawn), rotation);
    }
    return true;
}

void TIRRAMUND_GAME_ABI add_movement_input(std::uintptr_t pawn, const float* direction, float scale, bool) {
    for (std::size_t i = 0; i < 3; ++i) {
        // Adds to what is already there, so several calls in one frame combine until
        // drive_pawn_by_input clears the sum.
        put(pawn + kPawnMovementInput + 4 * i, get<float>(pawn + kPawnMovementInput + 4 * i) + direction[i] * scale);
    }
}

}  // namespace

void create_static_keys(GameImage& image, ObjectArena& objects) {
    auto lay_out = [&](std::uint32_t rva, std::size_t index) {
        const std::uintptr_t details = objects.create("KeyDetails", kKeyDetailsSize);
        const std::uintptr_t controller = objects.create("KeyReferenceController", kReferenceControllerSize);
        // This one reference belongs to the image's key. A caller passing a copy by value has to
        // add one for it, since the input functions take one away.
        put<std::int32_t>(controller + reference_controller::kSharedCount, 1);
        put<std::int32_t>(controller + reference_controller::kWeakCount, 1);
        const std::uintptr_t key = image.base() + rva;
        put<std::uint64_t>(key + key_value::kName, kKeyNameBase + index);
        put(key + key_value::kDetails, details);
        put(key + key_value::kReferenceController, controller);
    };
    for (std::size_t i = 0; i < kStaticKeyCount; ++i) lay_out(engine::kStaticKeys[i].rva, i);
    for (std::size_t i = 0; i < kAxisKeyCount; ++i) lay_out(engine::kAxisKeys[i], kStaticKeyCount + i);
}

bool drop_key_details(GameImage& image, char character) {
    const std::uintptr_t rva = key_rva_of(character);
    if (rva == 0) return false;
    const auto controller = get<std::uintptr_t>(image.base() + rva + key_value::kReferenceController);
    // The details and the key value stay in place; from now on the alive check fails and both
    // input functions reject the key.
    put<std::int32_t>(controller + reference_controller::kSharedCount, 0);
    return true;
}

std::int32_t key_shared_count(GameImage& image, char character) {
    const std::uintptr_t rva = key_rva_of(character);
    if (rva == 0) return -1;
    const auto controller = get<std::uintptr_t>(image.base() + rva + key_value::kReferenceController);
    return get<std::int32_t>(controller + reference_controller::kSharedCount);
}

std::string held_keys(std::uintptr_t controller) {
    const auto held = get<std::uint32_t>(controller + kControllerHeldKeys);
    std::string keys;
    for (std::size_t i = 0; i < kStaticKeyCount; ++i) {
        if ((held & (1u << i)) != 0) keys += engine::kStaticKeys[i].character;
    }
    return keys;
}

void drive_pawn_by_input(GameImage& image, std::uintptr_t player_controller, float delta_seconds) {
    const auto pawn = get<std::uintptr_t>(player_controller + kControllerPawn);
    if (pawn == 0) return;
    const std::string held = held_keys(player_controller);
    const float yaw = actor_rotation(pawn).yaw * kDegreesToRadians;
    const float forward[3] = {std::cos(yaw), std::sin(yaw), 0};
    const float right[3] = {-std::sin(yaw), std::cos(yaw), 0};
    auto feed = [&](char key, const float* direction, float scale) {
        // Sent through the image's function entry rather than straight to add_movement_input
        // above.
        if (held.find(key) != std::string::npos) image.call<GameFunctionId::add_movement_input>(pawn, direction, scale, false);
    };
    // Opposite keys held together cancel out, since each adds the same direction with the other
    // sign.
    feed('W', forward, 1.0f);
    feed('S', forward, -1.0f);
    feed('D', right, 1.0f);
    feed('A', right, -1.0f);
    // The pawn walks by what it was given (at most full input), then the input is spent.
    float input[3] = {};
    // Read back from the pawn, so input added by other callers since the last clear moves it as
    // well.
    for (std::size_t i = 0; i < 3; ++i) input[i] = get<float>(pawn + kPawnMovementInput + 4 * i);
    const float length = std::sqrt(input[0] * input[0] + input[1] * input[1] + input[2] * input[2]);
    if (length > 0 && delta_seconds > 0) {
        // Dividing by the length only above 1 caps the speed without raising weak input. W with D
        // has length 1.414 and still moves at 300 units per second, while a length of 0.5 moves at
        // 150.
        const float step = kInputWalkSpeed * delta_seconds / std::max(length, 1.0f);
        Vec3 location = actor_location(pawn);
        // Vertical input counts towards the length but does not change the height.
        location.x += input[0] * step;
        location.y += input[1] * step;
        place_actor(pawn, location);
    }
    // Cleared even when the pawn did not move, for example at a zero delta, so that no input
    // carries over into the next frame.
    for (std::size_t i = 0; i < 3; ++i) put(pawn + kPawnMovementInput + 4 * i, 0.0f);
}

void install_input_functions(GameImage& image) {
    image.set_body<GameFunctionId::input_key>(&input_key);
    image.set_body<GameFunctionId::input_axis>(&input_axis);
    image.set_body<GameFunctionId::add_movement_input>(&add_movement_input);
}

}  // namespace tirramund::sim
