#pragma once
// `remote-poses.tsv`: one line per remote player the bridge shows, in ascending player
// order: the player number, a tab, a pose line, a line feed. The same "player<TAB>pose"
// line carries poses inside the host's snapshot.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/pose_line.hpp"

namespace tirramund::exchange {

// The module reads at most this much of `remote-poses.tsv`; a larger file reads as empty.
inline constexpr std::size_t kRemotePosesReadCap = 8192;
// The module keeps at most this many lines that pass its checks.
inline constexpr std::size_t kRemotePosesMaxEntries = 3;

struct RemotePose {
    std::uint32_t player = 0;  // above 0
    PoseLine pose;

    bool operator==(const RemotePose&) const = default;
};

// One "player<TAB>pose" line (no line end needed), read with the bridge's strict pose
// rules; used for snapshot lines.
std::optional<RemotePose> parse_remote_pose_line(std::string_view line);

// The bridge's writer: one line per entry in the given order, reals with 12 significant
// digits. Entries with player 0 or an invalid pose are left out.
std::string format_remote_poses(std::span<const RemotePose> poses);

// The module's reader: content above 8192 bytes reads as empty; lines that fail a check
// (including a member above 32 bits) are skipped; at most 3 passing lines are kept.
std::vector<RemotePose> read_remote_poses(std::string_view content,
                                          std::size_t max_entries = kRemotePosesMaxEntries);

}  // namespace tirramund::exchange
