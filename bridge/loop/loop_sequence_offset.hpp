#pragma once
// A client that reconnects under the same identity must not reuse sequences the host already
// holds for it: its own avatar and presentation sequences are shifted above the values the
// `welcome` returned, by an offset fixed at the first send of the run.

#include <cstdint>
#include <optional>

namespace tirramund::bridge {

// 0 when the host's last value is below the first local sequence, else enough to land one
// above it.
constexpr std::uint64_t first_send_offset(std::uint64_t welcome_last, std::uint64_t first_local) {
    return welcome_last < first_local ? 0 : welcome_last - first_local + 1;
}

// The offset of one stream: unset until the first send, then fixed.
class SequenceOffset {
public:
    void set_welcome_last(std::uint64_t welcome_last) { welcome_last_ = welcome_last; }
    // The shifted sequence; fixes the offset on the first call.
    std::uint64_t shift(std::uint64_t local_sequence) {
        if (!offset_) offset_ = first_send_offset(welcome_last_, local_sequence);
        return local_sequence + *offset_;
    }
    std::optional<std::uint64_t> offset() const { return offset_; }

private:
    std::uint64_t welcome_last_ = 0;
    std::optional<std::uint64_t> offset_;
};

}  // namespace tirramund::bridge
