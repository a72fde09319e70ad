#pragma once
// The clan's roster and update list as the module reads them (guarded reads of the clan's three-pointer
// lists), with their bounds. Shared by remote players, member selection, the member exports, bots and
// recruitment.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tirramund::native {

// Roster entries the module reads at most (24 bytes each).
inline constexpr std::size_t kMaxClanRosterEntries = 256;
// Bytes of the clan's update list the module reads at most (8-byte process pointers).
inline constexpr std::size_t kMaxClanUpdateListBytes = 2048;

inline constexpr std::string_view kBoundedClanRosterRequired = "ERROR: bounded clan roster required";
inline constexpr std::string_view kReadableClanRosterRequired = "ERROR: readable clan roster required";
inline constexpr std::string_view kBoundedUpdateListRequired = "ERROR: bounded clan update list required";
inline constexpr std::string_view kReadableUpdateListRequired = "ERROR: readable clan update list required";
inline constexpr std::string_view kLiveMemberProcessRequired = "ERROR: live clan member process required";

struct RosterMember {
    std::uintptr_t member_object = 0;
    std::uintptr_t process = 0;    // member process object
    std::uintptr_t reference = 0;  // member reference, never null in a usable entry
    std::uint32_t id = 0;          // from the process object (0 when unreadable)
    bool usable = false;           // process and reference non-null and the member ID readable
};

// Throws std::runtime_error with the roster messages above.
std::vector<RosterMember> read_clan_roster(std::uintptr_t clan);
// Throws std::runtime_error with the update-list messages above.
std::vector<std::uintptr_t> read_clan_update_list(std::uintptr_t clan);
// Whether the clan updates the member of process itself (process is in its update list).
bool member_update_enabled(std::uintptr_t clan, std::uintptr_t process);

// Member ID of a process object.
bool read_member_id(std::uintptr_t process, std::uint32_t& id);
// The current member ID of the clan.
bool read_current_member(std::uintptr_t clan, std::uint32_t& id);

// The first usable entry of the member; nullopt when there is none.
std::optional<RosterMember> find_roster_member(const std::vector<RosterMember>& roster, std::uint32_t id);

}  // namespace tirramund::native
