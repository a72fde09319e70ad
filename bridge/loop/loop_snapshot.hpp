#pragma once
// The host's snapshot text: who is in the session, every pose, the lobby lines, the meteor sites
// and the host's clock. Lines end in a line feed, fields are separated by tabs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/loop/pose_relay.hpp"
#include "exchange/clock_line.hpp"
#include "exchange/meteor_sites.hpp"

namespace tirramund::bridge {

// A session has at most this many players; a snapshot announcing more carries no poses.
inline constexpr std::uint32_t kMaxParticipants = 4;

struct SnapshotParts {
    std::uint64_t participants = 0;
    const RemotePoseTable* poses = nullptr;  // player 1 included
    std::string_view lobby_lines;            // each ending in a line feed
    const exchange::MeteorSites* sites = nullptr;
    const exchange::ClockLine* clock = nullptr;  // only when fresh
};

std::string build_snapshot_text(const SnapshotParts& parts);

struct SnapshotReading {
    std::uint32_t participants = 0;
    RemotePoseTable poses;       // replaces the client's table
    exchange::MeteorSites sites;
    std::optional<exchange::ClockLine> clock;
};

// Nothing when the first line is not "players" and a count of at most 4. Poses of the own player
// are left out; for each other player the newer of the snapshot's pose and `current`'s is kept.
std::optional<SnapshotReading> read_snapshot_text(std::string_view text, std::uint32_t own_player,
                                                  const RemotePoseTable& current);

}  // namespace tirramund::bridge
