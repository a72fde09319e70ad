#pragma once
// Pose line: one sample of a character's pose. The content of `local-pose.tsv`, each
// line of `remote-poses.tsv` after its player column, and the `movement` payload.
// Tokens are written separated by one tab; readers split on any white space.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirramund::exchange {

// Largest pose line the bridge accepts (`local-pose.tsv`, `movement` payloads).
inline constexpr std::size_t kPoseLineMaxBytes = 1024;
// Reals: the native module writes 9 significant digits, the bridge re-writes with 12.
inline constexpr int kNativePoseDigits = 9;
inline constexpr int kBridgePoseDigits = 12;
// Token counts: base pose, with a version 1 extension, with a version 2 extension.
inline constexpr std::size_t kPoseBaseTokens = 9;
inline constexpr std::size_t kPoseVersion1Tokens = 16;
inline constexpr std::size_t kPoseVersion2Tokens = 18;

inline constexpr double kPoseMaxMagnitude = 1e9;    // location and rotation
inline constexpr std::uint32_t kPoseMaxReserved = 255;
inline constexpr double kPoseMaxFloatA = 100000.0;
inline constexpr double kPoseMaxFloatB = 16.0;
inline constexpr std::uint32_t kPoseMaxState = 4;
inline constexpr std::uint32_t kPoseMaxCount = 16;  // counts C and D

// The visual-state extension (tokens 10 to 18): the animation sample of the character.
struct PoseExtension {
    std::uint32_t version = 2;  // 1 or 2; flags F and G exist only in version 2
    double float_a = 0;         // 0 to 100000
    std::uint32_t state = 0;    // at most 4
    std::uint32_t count_c = 0;  // at most 16
    std::uint32_t count_d = 0;  // at most 16
    std::uint32_t flag_e = 0;   // at most 1
    double float_b = 0;         // 0 to 16
    std::uint32_t flag_f = 0;   // at most 1, version 2 only (0 otherwise)
    std::uint32_t flag_g = 0;   // at most 1, version 2 only (0 otherwise)

    bool operator==(const PoseExtension&) const = default;
};

struct PoseLine {
    std::uint64_t sequence = 0;                 // nonzero
    std::uint64_t member = 0;                   // nonzero clan member id
    std::array<double, 3> location{};           // x, y, z; finite, magnitude at most 1e9
    std::array<double, 3> rotation{};           // pitch, yaw, roll in degrees; same bound
    std::uint32_t reserved = 0;                 // at most 255; the module writes 0
    std::optional<PoseExtension> extension;

    bool operator==(const PoseLine&) const = default;
};

// Whether every field passes the reader checks (the bridge's; the module adds a member bound).
bool pose_is_valid(const PoseLine& pose);

// The bridge's strict reader: at most 1024 bytes, exactly 9, 16 or 18 tokens, integers
// as plain digits, reals in general notation; any failed check rejects the whole line.
std::optional<PoseLine> parse_pose_line(std::string_view text);

// The module's check on a pose read from `remote-poses.tsv`: the bridge's checks plus a
// member that fits 32 bits.
bool pose_fits_native(const PoseLine& pose);

// Tab-separated tokens with the given significant digits, without a line end. The
// extension is written only when present, flags F and G only for version 2. A pose that
// fails the reader checks has no text (empty result), so what is written always reads back.
std::string format_pose_line(const PoseLine& pose, int significant_digits);

}  // namespace tirramund::exchange
