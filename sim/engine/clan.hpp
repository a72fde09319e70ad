#pragma once
// The clan (UGCClan) of the local save, its roster and update list, the roster entry's three objects,
// and the member process object with its demographic record: what identifies a member, its life
// stage and availability, its recruitment identity, the carry record of a carried child, and the
// member object a bot follows with.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

// A TArray-like triple of pointers: begin, end, capacity end.
namespace pointer_list {
inline constexpr std::size_t kBegin = 0;
inline constexpr std::size_t kEnd = 8;
inline constexpr std::size_t kCapacityEnd = 16;
}  // namespace pointer_list

namespace clan {
inline constexpr std::size_t kTimeCycle = 1984;           // weak reference to the time cycle (time_cycle.hpp)
inline constexpr std::size_t kCurrentDemographics = 2648; // demographic record of the current member
inline constexpr std::size_t kCurrentMemberId = 2656;     // u32
inline constexpr std::size_t kRoster = 2800;              // pointer_list over roster entries
inline constexpr std::size_t kUpdateList = 2984;          // pointer_list over member process pointers
inline constexpr std::size_t kUpdateListEntrySize = 8;
}  // namespace clan

// One roster entry (24 bytes).
namespace roster_entry {
inline constexpr std::size_t kSize = 24;
inline constexpr std::size_t kMemberObject = 0;  // member_object*
inline constexpr std::size_t kProcess = 8;       // member process object*
inline constexpr std::size_t kReference = 16;    // member reference*, never null
}  // namespace roster_entry

// The roster entry's first object.
namespace member_object {
inline constexpr std::size_t kRosterFlag = 137;  // u8
inline constexpr std::size_t kFollowing = 472;   // u8, non-zero while the member follows the player
}  // namespace member_object

// Reference-counted member reference.
namespace member_reference {
inline constexpr std::size_t kCount = 8;         // u32, 1..1000000 while in use
inline constexpr std::uint32_t kMaxCount = 1000000;
}  // namespace member_reference

// The member's demographic record; it lies at member_process::kDemographics and, for the current
// member, at clan::kCurrentDemographics. Offsets from the record's start.
namespace demographics {
inline constexpr std::size_t kMemberId = 8;      // u32
inline constexpr std::size_t kLifeStage = 48;    // u8
inline constexpr std::size_t kVariant = 49;      // u8, the second demographic value
inline constexpr std::size_t kAvailability = 80; // u8
inline constexpr std::uint8_t kChild = 1;
inline constexpr std::uint8_t kAdult = 2;
inline constexpr std::uint8_t kElder = 3;
inline constexpr std::uint8_t kAvailable = 2;
}  // namespace demographics

// Member process object. The status byte (availability) also tells an outsider (below 2) from a
// clan member (2).
namespace member_process {
inline constexpr std::size_t kMemberObject = 16;  // member_object*
inline constexpr std::size_t kDemographics = 48;  // start of the demographic record
inline constexpr std::size_t kMemberId = 56;      // u32
inline constexpr std::size_t kGroupValue = 88;    // u32
inline constexpr std::size_t kLifeStage = 96;     // u8
inline constexpr std::size_t kVariant = 97;       // u8
inline constexpr std::size_t kStatus = 128;       // u8: below 2 outsider, 2 clan member
inline constexpr std::size_t kCarrier = 176;      // u32: member ID of the member carrying this child, 0 when free
inline constexpr std::size_t kCarrySocket = 180;  // u8: carrying slot it is carried in
inline constexpr std::size_t kThirdByte = 182;    // u8, part of the recruitment identity
inline constexpr std::uint8_t kClanMember = 2;
}  // namespace member_process

static_assert(member_process::kMemberId == member_process::kDemographics + demographics::kMemberId);
static_assert(member_process::kLifeStage == member_process::kDemographics + demographics::kLifeStage);
static_assert(member_process::kVariant == member_process::kDemographics + demographics::kVariant);
static_assert(member_process::kStatus == member_process::kDemographics + demographics::kAvailability);

// A resource a bot can pick up: a live object whose class matches its record and whose pickup
// target is set.
namespace bot_resource {
inline constexpr std::size_t kPickupTarget = 40;  // pointer
}  // namespace bot_resource

}  // namespace tirramund::sim::engine
