#pragma once
// Remote players in the local game: each remote player's clan member becomes a puppet that follows
// that player's pose records. Record application and expiry run in the full cycle, lease upkeep and
// the interpolated move every frame.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "exchange/remote_poses.hpp"
#include "native/session/adapter_session.hpp"
#include "native/players/clan_roster.hpp"

namespace tirramund::native {

// A silent puppet is let go after this long while the bridge's owner list is not valid...
inline constexpr std::int64_t kRemoteExpiryWithoutOwnersNs = 30'000'000'000;
// ...and after this long when the list is valid and does not name its member.
inline constexpr std::int64_t kRemoteExpiryNotOwnedNs = 2'000'000'000;

// Applies the pose records in list order: creates and leases entries, snaps or starts interpolations.
void apply_pose_records(AdapterSession& session, const std::vector<exchange::RemotePose>& records,
                        const std::vector<RosterMember>& roster, std::uint32_t local_member, std::int64_t now_ns);

// Every frame: renews the leases of each entry and moves it; an entry whose actor is gone or replaced
// is restored and removed.
void lease_upkeep(AdapterSession& session, std::int64_t now_ns);

// Restores and removes silent entries.
void expire_entries(AdapterSession& session, const std::set<std::uint32_t>& owners, bool owners_valid,
                    std::int64_t now_ns);

// Restores and removes the entry of member; false when it has one that could not be fully restored.
// True when there is none.
bool restore_and_remove(AdapterSession& session, std::uint32_t member);
bool has_remote_entry(const AdapterSession& session, std::uint32_t member);

// Restores every entry (an exception counts that entry as not restored) and removes them all; returns
// the number restored in full.
std::uint64_t restore_all_entries(AdapterSession& session);
// Drops every entry without restoring it (the world or clan changed).
void drop_all_entries(AdapterSession& session);

// The remote_ lines of every entry, in member ID order, each beginning with a line feed.
std::string remote_status_lines(const AdapterSession& session, std::int64_t now_ns);

}  // namespace tirramund::native
