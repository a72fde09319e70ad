// Pose lines and remote-poses files: whatever reads must format and read back, and the
// 12-digit text must be a fixed point of read-then-format.
#include "exchange/pose_line.hpp"
#include "exchange/remote_poses.hpp"
#include "fuzz_check.hpp"

#include <algorithm>
#include <string>

using namespace tirramund::exchange;

namespace {

// The first line carries many more columns than the second, so overlays start from both a long and
// a short entry.
constexpr std::string_view kSeed =
    "2\t41\t7\t-1250.5\t3.25e4\t0\t0\t179.899994\t-0.5\t0\t2\t312.5\t3\t16\t0\t1\t16\t1\t0\n"
    "3\t42\t8\t1\t2\t3\t4\t5\t6\t0\n";

// Tries the same text in three ways: as one pose line, as a whole remote-poses file and as one
// entry of such a file.
void check(std::string_view text) {
    if (auto pose = parse_pose_line(text)) {
        for (int digits : {kNativePoseDigits, kBridgePoseDigits}) {
            const std::string line = format_pose_line(*pose, digits);
            FUZZ_CHECK(!line.empty());
            auto again = parse_pose_line(line);
            FUZZ_CHECK(again.has_value());
            // Only the integers and the presence of the extension are compared directly. The other
            // numbers may be rounded by formatting, so the next checks compare text instead.
            FUZZ_CHECK(again->sequence == pose->sequence && again->member == pose->member);
            FUZZ_CHECK(again->extension.has_value() == pose->extension.has_value());
            // Once written with a given digit count, a line must come out unchanged after another
            // read and write with that count.
            FUZZ_CHECK(format_pose_line(*again, digits) == line);
        }
    }
    const auto poses = read_remote_poses(text);
    FUZZ_CHECK(poses.size() <= kRemotePosesMaxEntries);
    const std::string file = format_remote_poses(poses);
    const auto reread = read_remote_poses(file);
    // Equal counts show that no entry was dropped on rereading, and equal text then covers the
    // contents.
    FUZZ_CHECK(reread.size() == poses.size());
    FUZZ_CHECK(format_remote_poses(reread) == file);
    if (auto entry = parse_remote_pose_line(text)) {
        const std::vector<RemotePose> one{*entry};
        const std::string line = format_remote_poses(one);
        FUZZ_CHECK(!line.empty() && line.back() == '\n');
        // The line parser is given the entry without its final line feed, which the check above
        // has shown to be there.
        FUZZ_CHECK(parse_remote_pose_line(std::string_view(line).substr(0, line.size() - 1)).has_value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(fuzz_text(data, size));
    const auto seed = std::span(reinterpret_cast<const std::uint8_t*>(kSeed.data()), kSeed.size());
    const auto overlaid = fuzz_overlay(seed, data, size);
    const std::string_view text(reinterpret_cast<const char*>(overlaid.data()), overlaid.size());
    check(text);
    // The pose alone, without the player column.
    check(text.substr(std::min<std::size_t>(2, text.size())));
    return 0;
}
