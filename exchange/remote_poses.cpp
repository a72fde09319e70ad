/*
 * Two readers treat the same line differently: the single-line parser splits at the first tab and
 * leaves the rest to the strict pose parser, while the file reader splits on whitespace and also
 * asks whether the pose fits the native side. The writer serves both forms with a tab and a line
 * feed.
 */
#include "exchange/remote_poses.hpp"

#include "exchange/pose_tokens.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::exchange {

std::optional<RemotePose> parse_remote_pose_line(std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    auto player = parse_u32(line.substr(0, tab));
    if (!player || *player == 0) return std::nullopt;
    auto pose = parse_pose_line(line.substr(tab + 1));
    if (!pose) return std::nullopt;
    return RemotePose{*player, *pose};
}

std::string format_remote_poses(std::span<const RemotePose> poses) {
    std::string text;
    for (const RemotePose& entry : poses) {
        if (entry.player == 0) continue;
        const std::string line = format_pose_line(entry.pose, kBridgePoseDigits);
        if (line.empty()) continue;
        text += format_u64(entry.player);
        text += '\t';
        text += line;
        text += '\n';
    }
    return text;
}

std::vector<RemotePose> read_remote_poses(std::string_view content, std::size_t max_entries) {
    std::vector<RemotePose> poses;
    if (content.size() > kRemotePosesReadCap) return poses;
    for (std::string_view line : split_lines(content)) {
        // Counts accepted poses, not lines, so bad lines take no place.
        if (poses.size() >= max_entries) break;
        const auto tokens = split_whitespace(line);
        // Guarantees a player token and at least one pose token for the calls below.
        if (tokens.size() < 2) continue;
        auto player = parse_u32(tokens.front());
        if (!player || *player == 0) continue;
        auto pose = parse_pose_tokens(std::span(tokens).subspan(1));
        if (!pose || !pose_fits_native(*pose)) continue;
        poses.push_back(RemotePose{*player, *pose});
    }
    return poses;
}

}  // namespace tirramund::exchange
