#pragma once
// Combat of build 5495393 as the module reads it: a character's service container and its services
// (components whose class names them), the combat service's fight, the damage call's component and
// event, the engage call's two objects, the wound request event, and the member process object's
// identity fields that recognise an outsider in every game.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/game_call.hpp"

namespace tirramund::native::layout {

inline constexpr std::string_view kCombatServiceClass = "CDSCombat";
inline constexpr std::string_view kHealthServiceClass = "CDSHealth";
inline constexpr std::string_view kWoundsServiceClass = "CDSWounds";
inline constexpr std::u16string_view kWoundRequestEventClass = u"WoundRequestEvent";
// Class names that tell characters apart along the class chain.
inline constexpr std::string_view kHumanCharacterClass = "GCHumanCharacter";
inline constexpr std::string_view kGameCharacterClass = "GameCharacter";

namespace offsets {

// Character: its service container.
inline constexpr std::size_t kCharacterServices = 1904;         // pointer
// Service container: services (data pointer, i32 count) and the dead byte.
inline constexpr std::size_t kServiceContainerServices = 304;
inline constexpr std::size_t kServiceContainerServiceCount = 312;  // i32
inline constexpr std::size_t kServiceContainerDead = 1016;         // u8, 1 once the character died

// Components (services, the damaged component): the owning actor.
inline constexpr std::size_t kComponentOwner = 64;               // weak reference

// Combat service.
inline constexpr std::size_t kCombatAttacker = 132;              // weak reference
inline constexpr std::size_t kCombatDefender = 140;              // weak reference
inline constexpr std::size_t kCombatResult = 2001;               // u8
inline constexpr std::size_t kCombatOutcome = 2002;              // u8

// Health service.
inline constexpr std::size_t kHealthValue = 88;                  // f32

// Damaged component (first argument of the damage function).
inline constexpr std::size_t kDamagedHealthService = 104;        // weak reference
// Damage event (second argument).
inline constexpr std::size_t kDamageType = 40;                   // u8
inline constexpr std::size_t kDamageSource = 41;                 // u8
inline constexpr std::size_t kDamageSourceActor = 56;            // weak reference

// Engage: the second object's link, and the link's target.
inline constexpr std::size_t kEngageTargetLink = 824;            // weak reference
inline constexpr std::size_t kEngageLinkTarget = 720;            // weak reference

// Wound request event.
inline constexpr std::size_t kWoundRequestValue = 40;            // u32

// Member process object: the identity of a roster member (with the member ID and the life-stage,
// second demographic and status bytes of game_layout_clan.hpp).
inline constexpr std::size_t kProcessGroupValue = 88;            // u32
inline constexpr std::size_t kProcessThirdDemographic = 182;     // u8

}  // namespace offsets

// Limits of the walks over game memory.
inline constexpr std::size_t kMaxServices = 128;
// A service is recognised by its class or one of the first 16 classes above it.
inline constexpr int kMaxServiceSuperClasses = 16;
// Classes of an actor's chain looked at when telling an animal from a member.
inline constexpr int kMaxCharacterClassDepth = 32;

namespace signatures {
using platform::GameFunction;
using Object = std::uintptr_t;
// (health service, value); the game's health setter.
using SetHealth = GameFunction<void, Object, float>;
// (wound request event) - submits the event.
using WoundRequest = GameFunction<void, Object>;
// (combat service, 0 or 2) - the finishing functions of outcomes 4 and 5.
using FinishCombat = GameFunction<void, Object, std::uint8_t>;
// (combat service, target actor, flag) -> the game's answer; the function of the combat start detour.
using CombatStart = GameFunction<std::uint8_t, Object, Object, std::uint8_t>;
}  // namespace signatures

}  // namespace tirramund::native::layout
