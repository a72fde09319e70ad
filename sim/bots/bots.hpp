#pragma once
// What the game does for the mod's bots: a member asked to follow the player (the bot follow
// function) sets its member object's follow byte and, while its logic runs, walks after the player;
// a member can be set to ignore the request. Bodies have hands (the equipment component their weak
// reference engine::character::kEquipment names) whose slot items the hand slot function gives. The
// clan's pickup task is started and stopped on a target object. Resources are objects of a class
// with a pickup target.

#include <cstddef>
#include <cstdint>

#include "sim/characters/character.hpp"
#include "sim/image/game_image.hpp"
#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kResourceObjectSize = 128;
// Stand-in-only fields.
inline constexpr std::size_t kMemberObjectIgnoresFollow = 480;  // u8: the member ignores follow requests
inline constexpr std::size_t kMemberObjectFollowRequests = 484; // u32: follow requests received
inline constexpr std::size_t kClanPickupTarget = 3500;          // pointer: target of the running pickup
inline constexpr std::size_t kClanPickupStarts = 3508;          // u32
inline constexpr std::size_t kClanPickupStops = 3512;           // u32
// How a following member walks after the player.
inline constexpr float kFollowSpeed = 250.0f;     // units a second
inline constexpr float kFollowDistance = 150.0f;  // it stops this close

// Gives a body its hands (an equipment component, empty).
std::uintptr_t give_hands(ObjectArena& objects, std::uintptr_t character);
// The item in a hand slot of a body's hands (0 when empty or out of range); puts one there.
std::uintptr_t hand_item(std::uintptr_t character, std::uint32_t slot);
void put_in_hand(std::uintptr_t character, std::uint32_t slot, std::uintptr_t item);

bool follows_player(std::uintptr_t member_object);
void set_ignores_follow(std::uintptr_t member_object, bool ignores);
std::uint32_t follow_requests(std::uintptr_t member_object);
// One frame of a following member's walk toward the player's location.
void walk_after_player(std::uintptr_t actor, const Vec3& player, float delta_seconds);

// A resource object of a class of its own; its pickup target is an object of the same family.
struct Resource {
    std::uintptr_t object = 0;
    std::uintptr_t class_object = 0;
    std::uintptr_t target = 0;
};
Resource create_resource(ObjectArena& objects);

// The pickup task's target while one runs, else 0; and how often it was started and stopped.
std::uintptr_t pickup_target(std::uintptr_t clan);
std::uint32_t pickup_starts(std::uintptr_t clan);
std::uint32_t pickup_stops(std::uintptr_t clan);

void install_bot_functions(GameImage& image);

}  // namespace tirramund::sim
