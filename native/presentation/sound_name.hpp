#pragma once
// Sound event names between the engine's strings and the sound cue's printable ASCII text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "native/layout/game_layout_clan.hpp"

namespace tirramund::native {

// Units of an event name the capture accepts, terminator included.
inline constexpr std::int32_t kSoundNameMaxUnits = 256;

// The name as narrow text, or empty unless its length (terminator included) is 1 to 256, its
// capacity covers the length and every unit before the terminator is 32 to 126. Reads the string
// and its units with guarded reads.
std::string narrow_sound_name(const layout::EngineString* name);

// An engine string holding a copy of an ASCII text: UTF-16 with its terminator, length and capacity
// the characters plus one. Keeps the units it points at, so it must not be copied.
class EngineText {
public:
    explicit EngineText(std::string_view text);
    EngineText(const EngineText&) = delete;
    EngineText& operator=(const EngineText&) = delete;

    const layout::EngineString* get() const { return &string_; }

private:
    std::u16string units_;
    layout::EngineString string_;
};

}  // namespace tirramund::native
