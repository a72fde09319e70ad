#pragma once
// The clan object of the stand-in: its roster (24-byte entries: member object, member process,
// member reference), its update list (process objects the clan updates itself) and its current
// member with that member's demographic record; plus GetMemberCharacter and SetUpdateEnabled.
// Both game functions work on the clan's memory alone, as the module sees it.

#include <cstddef>
#include <cstdint>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kClanObjectSize = 4096;
inline constexpr std::size_t kMemberObjectSize = 512;
inline constexpr std::size_t kMemberReferenceSize = 64;
// Stand-in-only member object field: the member's current body (0 when not spawned).
inline constexpr std::size_t kMemberObjectCharacter = 200;
// Members a stand-in clan can hold: above the module's own roster bound, so that bound can be tested.
inline constexpr std::size_t kMaxClanMembers = 320;

struct RosterEntry {
    std::uintptr_t member_object = 0;
    std::uintptr_t process = 0;
    std::uintptr_t reference = 0;
};

// A clan with room for capacity roster entries and as many update-list entries.
std::uintptr_t create_clan(ObjectArena& objects, std::size_t capacity);
// Adds a member (roster entry and update-list entry); throws std::length_error when full.
RosterEntry add_clan_member(ObjectArena& objects, std::uintptr_t clan, std::uintptr_t process,
                            std::uintptr_t character);

std::size_t roster_size(std::uintptr_t clan);
RosterEntry roster_entry(std::uintptr_t clan, std::size_t index);
// The entry whose process holds member_id; false when there is none.
bool find_roster_entry(std::uintptr_t clan, std::uint32_t member_id, RosterEntry& entry);
bool update_enabled(std::uintptr_t clan, std::uintptr_t process);
void set_update_enabled(std::uintptr_t clan, std::uintptr_t process, bool enabled);
std::uint32_t current_member(std::uintptr_t clan);
// Makes the member of process the current one (ID and demographic record).
void set_current_member(std::uintptr_t clan, std::uintptr_t process);
// The body of a member, as GetMemberCharacter gives it.
std::uintptr_t member_character(std::uintptr_t clan, std::uint32_t member_id);

// Installs GetMemberCharacter and SetUpdateEnabled.
void install_clan_functions(GameImage& image);

}  // namespace tirramund::sim
