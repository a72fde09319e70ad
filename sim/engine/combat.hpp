#pragma once
// Combat: a character's service container and its services (components named by class: combat,
// health, wounds), the combat service's fight state, the damaged component and the damage event
// of a damage call, and the two objects of an engagement.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

inline constexpr char kCombatServiceClass[] = "CDSCombat";
inline constexpr char kHealthServiceClass[] = "CDSHealth";
inline constexpr char kWoundsServiceClass[] = "CDSWounds";

// The object at character::kServices.
namespace service_container {
inline constexpr std::size_t kServices = 304;      // service** data, then i32 count
inline constexpr std::size_t kServiceCount = 312;
inline constexpr std::uint32_t kMaxServices = 128;
inline constexpr std::size_t kDead = 1016;         // u8, 1 once the character died
}  // namespace service_container

// Every service is a component of its character.
namespace service {
inline constexpr std::size_t kOwner = 64;          // weak reference to the owning character
}  // namespace service

namespace combat_service {
inline constexpr std::size_t kAttacker = 132;      // weak reference
inline constexpr std::size_t kDefender = 140;      // weak reference
inline constexpr std::size_t kResult = 2001;       // u8: which side prevailed, once the fight has an outcome
inline constexpr std::size_t kOutcome = 2002;      // u8
}  // namespace combat_service

namespace health_service {
inline constexpr std::size_t kHealth = 88;         // f32
}  // namespace health_service

// The wound a character suffers now. Both offsets are the stand-in's until taken from the real build.
namespace wounds_service {
inline constexpr std::size_t kCurrentRecord = 200; // wound record*, null without a wound
}  // namespace wounds_service
namespace wound_record {
inline constexpr std::size_t kKind = 0;            // u8: 1 or 2
}  // namespace wound_record

// First argument of the damage function.
namespace damaged_component {
inline constexpr std::size_t kOwner = 64;          // weak reference to the damaged actor
inline constexpr std::size_t kHealthService = 104; // weak reference
}  // namespace damaged_component

// Second argument of the damage function.
namespace damage_event {
inline constexpr std::size_t kType = 40;           // u8: what dealt the damage (a bite, a strike, ...)
inline constexpr std::size_t kSource = 41;         // u8: 1 a blow; 6, 7, 8 outcomes of a fight
inline constexpr std::size_t kSourceActor = 56;    // weak reference
}  // namespace damage_event

// Arguments of the engage function: the acting object and the target holder.
namespace engage_actor {
inline constexpr std::size_t kOwner = 64;          // weak reference to the acting character
}  // namespace engage_actor
namespace engage_holder {
inline constexpr std::size_t kTargetLink = 824;    // weak reference to the link object
}  // namespace engage_holder
namespace engage_link {
inline constexpr std::size_t kTarget = 720;        // weak reference to the target
}  // namespace engage_link

}  // namespace tirramund::sim::engine
