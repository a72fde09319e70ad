/*
 * Converts pose lines between text and PoseLine. Text is split into tokens, the token count
 * selects the layout, and the filled pose then goes through pose_is_valid. The formatter runs that
 * same check before it writes, so a change to a limit there moves reader and writer together. The
 * remote-poses reader enters at parse_pose_tokens with tokens it has already split.
 */
#include "exchange/pose_line.hpp"

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "exchange/pose_tokens.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::exchange {
namespace {

// Both bounds are inclusive. NaN and infinities fail at isfinite.
bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

bool magnitude_ok(double value) { return std::isfinite(value) && std::fabs(value) <= kPoseMaxMagnitude; }

// Only the values are checked here; that the version agrees with the number of tokens is checked
// in parse_pose_tokens.
bool extension_is_valid(const PoseExtension& e) {
    if (e.version != 1 && e.version != 2) return false;
    if (!within(e.float_a, 0.0, kPoseMaxFloatA) || !within(e.float_b, 0.0, kPoseMaxFloatB)) return false;
    if (e.state > kPoseMaxState || e.count_c > kPoseMaxCount || e.count_d > kPoseMaxCount) return false;
    if (e.flag_e > 1 || e.flag_f > 1 || e.flag_g > 1) return false;
    // Version 1 carries no flags F and G; a set one could not be written.
    if (e.version == 1 && (e.flag_f != 0 || e.flag_g != 0)) return false;
    return true;
}

}  // namespace

// A pose without an extension is valid. With one, both the base fields and the extension must
// pass.
bool pose_is_valid(const PoseLine& pose) {
    if (pose.sequence == 0 || pose.member == 0) return false;
    for (double v : pose.location)
        if (!magnitude_ok(v)) return false;
    for (double v : pose.rotation)
        if (!magnitude_ok(v)) return false;
    if (pose.reserved > kPoseMaxReserved) return false;
    return !pose.extension || extension_is_valid(*pose.extension);
}

// member is held in 64 bits, so 4294967296 passes pose_is_valid but is refused here; 4294967295 is
// the largest that fits.
bool pose_fits_native(const PoseLine& pose) {
    return pose_is_valid(pose) && pose.member <= std::numeric_limits<std::uint32_t>::max();
}

std::optional<PoseLine> parse_pose_tokens(std::span<const std::string_view> tokens) {
    const std::size_t count = tokens.size();
    // This count check is what makes the fixed token indexes below valid: 9 tokens cover indexes 0
    // to 8, 16 reach index 15 and 18 reach index 17.
    if (count != kPoseBaseTokens && count != kPoseVersion1Tokens && count != kPoseVersion2Tokens) return std::nullopt;
    PoseLine pose;
    auto sequence = parse_u64(tokens[0]);
    auto member = parse_u64(tokens[1]);
    if (!sequence || !member) return std::nullopt;
    pose.sequence = *sequence;
    pose.member = *member;
    // Location takes tokens 2 to 4 and rotation tokens 5 to 7, so i = 1 reads tokens 3 and 6.
    for (std::size_t i = 0; i < 3; ++i) {
        auto location = parse_real(tokens[2 + i]);
        auto rotation = parse_real(tokens[5 + i]);
        if (!location || !rotation) return std::nullopt;
        pose.location[i] = *location;
        pose.rotation[i] = *rotation;
    }
    auto reserved = parse_u32(tokens[8]);
    if (!reserved) return std::nullopt;
    pose.reserved = *reserved;
    if (count > kPoseBaseTokens) {
        PoseExtension e;
        auto version = parse_u32(tokens[9]);
        auto float_a = parse_real(tokens[10]);
        auto state = parse_u32(tokens[11]);
        auto count_c = parse_u32(tokens[12]);
        auto count_d = parse_u32(tokens[13]);
        auto flag_e = parse_u32(tokens[14]);
        auto float_b = parse_real(tokens[15]);
        if (!version || !float_a || !state || !count_c || !count_d || !flag_e || !float_b) return std::nullopt;
        e.version = *version;
        // Version 1 with 18 tokens or version 2 with 16 is refused. Any other version, such as 3,
        // passes this test and is refused by pose_is_valid at the end.
        if ((e.version == 1 && count != kPoseVersion1Tokens) || (e.version == 2 && count != kPoseVersion2Tokens))
            return std::nullopt;
        e.float_a = *float_a;
        e.state = *state;
        e.count_c = *count_c;
        e.count_d = *count_d;
        e.flag_e = *flag_e;
        e.float_b = *float_b;
        if (count == kPoseVersion2Tokens) {
            auto flag_f = parse_u32(tokens[16]);
            auto flag_g = parse_u32(tokens[17]);
            if (!flag_f || !flag_g) return std::nullopt;
            e.flag_f = *flag_f;
            e.flag_g = *flag_g;
        }
        pose.extension = e;
    }
    // Parsing proves only that the tokens are numbers. Zero ids, ranges and flags are judged here,
    // once every field is filled.
    if (!pose_is_valid(pose)) return std::nullopt;
    return pose;
}

std::optional<PoseLine> parse_pose_line(std::string_view text) {
    // The size is tested before splitting, so an oversized text costs no token list.
    if (text.size() > kPoseLineMaxBytes) return std::nullopt;
    const auto tokens = split_whitespace(text);
    return parse_pose_tokens(tokens);
}

std::string format_pose_line(const PoseLine& pose, int significant_digits) {
    if (!pose_is_valid(pose)) return {};
    std::string line;
    // A starting capacity, not a limit; longer lines still grow.
    line.reserve(160);
    auto add = [&line](const std::string& token) {
        if (!line.empty()) line += '\t';
        line += token;
    };
    auto real = [significant_digits](double value) { return format_real(value, significant_digits); };
    add(format_u64(pose.sequence));
    add(format_u64(pose.member));
    for (double v : pose.location) add(real(v));
    for (double v : pose.rotation) add(real(v));
    add(format_u64(pose.reserved));
    if (pose.extension) {
        const PoseExtension& e = *pose.extension;
        add(format_u64(e.version));
        add(real(e.float_a));
        add(format_u64(e.state));
        add(format_u64(e.count_c));
        add(format_u64(e.count_d));
        add(format_u64(e.flag_e));
        add(real(e.float_b));
        // Two more tokens bring the line from 16 to 18, the count the reader demands for version
        // 2.
        if (e.version == 2) {
            add(format_u64(e.flag_f));
            add(format_u64(e.flag_g));
        }
    }
    return line;
}

}  // namespace tirramund::exchange
