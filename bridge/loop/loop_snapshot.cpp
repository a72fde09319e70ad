/*
 * Turns the host's state into snapshot text and reads such text back. The player count must come
 * first; the reader recognises later lines by prefix, in whatever order, and skips those that do
 * not parse. Reading fills a new result and leaves the caller's pose table unchanged.
 */
#include "bridge/loop/loop_snapshot.hpp"

#include "exchange/remote_poses.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::string_view kPlayersWord = "players";
constexpr std::string_view kMeteorPrefix = "meteor\t";
constexpr std::string_view kClockPrefix = "clock\t";

}  // namespace

std::string build_snapshot_text(const SnapshotParts& parts) {
    std::string text(kPlayersWord);
    text += '\t';
    text += exchange::format_u64(parts.participants);
    text += '\n';
    if (parts.poses != nullptr) {
        for (const auto& [player, entry] : *parts.poses) {
            const std::string pose = exchange::format_pose_line(entry.pose, exchange::kBridgePoseDigits);
            // A pose that formats to nothing is dropped whole, so no line is left with just a
            // player number.
            if (pose.empty()) continue;
            text += exchange::format_u64(player);
            text += '\t';
            text += pose;
            text += '\n';
        }
    }
    // Inserted as they are, so the last lobby line must already end in a line feed or the next
    // line would run into it.
    text += parts.lobby_lines;
    if (parts.sites != nullptr) {
        for (const auto& [id, state] : *parts.sites) {
            text += kMeteorPrefix;
            text += id;
            text += '\t';
            text += exchange::format_u64(state);
            text += '\n';
        }
    }
    if (parts.clock != nullptr) {
        const std::string clock = exchange::format_clock_line(*parts.clock);
        if (!clock.empty()) {
            text += kClockPrefix;
            text += clock;
        }
    }
    return text;
}

std::optional<SnapshotReading> read_snapshot_text(std::string_view text, std::uint32_t own_player,
                                                  const RemotePoseTable& current) {
    const std::vector<std::string_view> lines = exchange::split_lines(text);
    if (lines.empty()) return std::nullopt;
    const std::vector<std::string_view> head = exchange::split_whitespace(lines.front());
    if (head.size() != 2 || head[0] != kPlayersWord) return std::nullopt;
    const std::optional<std::uint32_t> count = exchange::parse_u32(head[1]);
    // A bad header or too large a count rejects the whole snapshot, unlike a bad line further
    // down.
    if (!count || *count > kMaxParticipants) return std::nullopt;

    SnapshotReading reading;
    reading.participants = *count;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.starts_with(kMeteorPrefix)) {
            const auto site = exchange::parse_meteor_site_line(line.substr(kMeteorPrefix.size()));
            // Once the table is full, new sites are ignored but known ones still update, so the
            // last line for a site wins.
            if (site && (reading.sites.size() < exchange::kMeteorSitesMaxCount || reading.sites.contains(site->first))) {
                reading.sites[site->first] = site->second;
            }
            continue;
        }
        if (line.starts_with(kClockPrefix)) {
            if (auto clock = exchange::parse_clock_line(line.substr(kClockPrefix.size()))) reading.clock = *clock;
            continue;
        }
        const std::optional<exchange::RemotePose> remote = exchange::parse_remote_pose_line(line);
        if (!remote || remote->player == 0 || remote->player == own_player) continue;
        exchange::PoseLine newest = remote->pose;
        // A snapshot may carry an older pose than the one held: with 12 held and 10 arriving, 12
        // is kept. Players missing from the snapshot are not carried over.
        if (const auto held = current.find(remote->player);
            held != current.end() && held->second.pose.sequence > newest.sequence) {
            newest = held->second.pose;
        }
        // If a player appears twice, the higher sequence stays; on a tie the later line replaces
        // the earlier one.
        if (const auto fresh = reading.poses.find(remote->player);
            fresh != reading.poses.end() && fresh->second.pose.sequence > newest.sequence) {
            continue;
        }
        reading.poses[remote->player] = RemotePoseEntry{newest, false};
    }
    return reading;
}

}  // namespace tirramund::bridge
