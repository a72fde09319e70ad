#pragma once
// The world clock, meteor sites and bots of build 5495393 as the module reads and calls them: the time
// cycle's fields, the world's levels and actors, the class chain, meteor actors, the bot fields of
// member process objects and bodies, resource objects; then the signatures of their game functions.

#include <cstddef>
#include <cstdint>

#include "native/layout/game_layout_clan.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native::layout {

namespace offsets {

// Time cycle (reached through the clan's weak reference at kClanTimeCycle).
inline constexpr std::size_t kTimeCycleClock = 168;          // u64; values above 32 bits are not used
inline constexpr std::size_t kTimeCycleClockValid = 184;     // u8, non-zero while the clock is valid
inline constexpr std::size_t kTimeCycleRefreshNeeded = 409;  // u8, non-zero when a set clock needs a refresh

// World levels and their actors: arrays of pointers (data, i32 count, i32 capacity).
inline constexpr std::size_t kWorldLevels = 352;
inline constexpr std::size_t kLevelActors = 160;
inline constexpr std::size_t kArrayData = 0;
inline constexpr std::size_t kArrayCount = 8;
inline constexpr std::size_t kArrayCapacity = 12;

// Objects and classes.
inline constexpr std::size_t kObjectClass = 16;  // pointer: the object's class
inline constexpr std::size_t kClassSuper = 48;   // pointer: the class it derives from, 0 at the root

// Meteor actor.
inline constexpr std::size_t kMeteorState = 864;  // u8

// Bots: member process object, its member object, the body's animation instance and hands.
inline constexpr std::size_t kProcessMemberObject = 16;      // pointer
inline constexpr std::size_t kMemberObjectFollowing = 472;   // u8, non-zero while the member follows the player
inline constexpr std::size_t kAnimationInstanceState = 1392; // u8, 0..4
inline constexpr std::size_t kCharacterHands = kCharacterEquipment;  // weak reference: the hands holder
inline constexpr std::int32_t kHandSlotCount = 2;            // slots 0 and 1

// Resource object (named in bot-resources.tsv): class at kObjectClass, pickup target pointer.
inline constexpr std::size_t kResourcePickupTarget = 40;

}  // namespace offsets

namespace signatures {
using platform::GameFunction;
using Object = std::uintptr_t;
// (address of the time cycle's clock field, new value).
using SetClockValue = GameFunction<void, std::uintptr_t, std::uint64_t>;
// (time cycle) - refresh, then apply, after a set clock.
using TimeCycleRefresh = GameFunction<void, Object>;
using TimeCycleApply = GameFunction<void, Object>;
// () -> the meteor class.
using MeteorStaticClass = GameFunction<Object>;
// (meteor actor, state).
using MeteorStateSetter = GameFunction<void, Object, std::uint8_t>;
// (member process object, 0) - ask the member to follow the player.
using BotFollow = GameFunction<void, Object, std::uintptr_t>;
// (clan, stop: 0 starts, 1 stops, the player's body location, target object).
using PickupTask = GameFunction<void, Object, std::uint8_t, const float*, Object>;
// (hands holder, slot index, out item or 0).
using HandSlotItem = GameFunction<void, Object, std::int32_t, Object*>;
}  // namespace signatures

}  // namespace tirramund::native::layout
