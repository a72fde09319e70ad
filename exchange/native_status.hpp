#pragma once
// What the bridge reads out of `native-status.txt` (the module's status text and one
// line feed).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirramund::exchange {

inline constexpr std::string_view kNativeActivePrefix = "active\n";
inline constexpr std::string_view kNativeErrorPrefix = "ERROR: ";
inline constexpr std::string_view kPresentationFaultsKey = "presentation_faults=";
inline constexpr std::string_view kPresentationDetailKey = "presentation_detail=";
inline constexpr std::string_view kSeatLostWord = "seat_lost";

// The native side is running its session: the text begins with "active\n".
bool native_status_is_active(std::string_view status);

// Up to the first carriage return or line feed (the whole text without one).
std::string_view native_status_first_line(std::string_view status);

// The first line when it begins with "ERROR: ", else empty.
std::string_view native_status_error_line(std::string_view status);

// From the first occurrence of key to the next carriage return or line feed (or the end);
// nothing when the key does not occur.
std::optional<std::string_view> native_status_key_line(std::string_view status, std::string_view key);

struct PresentationFaultReport {
    std::string faults_line;  // "presentation_faults=..." as found
    std::string report;       // faults line, a space and the detail line when present; '=' made ':'
};

// Nothing when the text holds no "presentation_faults=".
std::optional<PresentationFaultReport> presentation_fault_report(std::string_view status);

struct SeatLost {
    std::uint32_t member = 0;
    std::uint32_t missing = 0;  // 1 when the member is no longer in the roster

    bool operator==(const SeatLost&) const = default;
};

// A status text read as a word, a member id and a missing flag, when the word is
// "seat_lost" and the flag is 0 or 1.
std::optional<SeatLost> parse_seat_lost(std::string_view status);

}  // namespace tirramund::exchange
