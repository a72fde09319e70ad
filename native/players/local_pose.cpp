/*
 * Turns one pose of the local body into a line of text, by filling an exchange::PoseLine and
 * handing it to format_pose_line.
 */
#include "native/players/local_pose.hpp"

#include "exchange/pose_line.hpp"

namespace tirramund::native {

std::string local_pose_text(std::uint64_t sequence, std::uint32_t member, const ActorPose& pose,
                            const std::optional<exchange::PoseExtension>& animation_sample) {
    exchange::PoseLine line;
    line.sequence = sequence;
    line.member = member;
    for (std::size_t i = 0; i < 3; ++i) {
        line.location[i] = pose.location[i];
        line.rotation[i] = pose.rotation[i];
    }
    line.reserved = 0;
    line.extension = animation_sample;
    std::string text = exchange::format_pose_line(line, exchange::kNativePoseDigits);
    // An empty text stays empty, so a pose the formatter refuses never becomes a lone line feed.
    if (!text.empty()) text += '\n';
    return text;
}

}  // namespace tirramund::native
