/*
 * Copies sound names out of engine memory and into engine form; in both directions the length
 * counts the terminator.
 */
#include "native/presentation/sound_name.hpp"

#include <array>

#include "platform/guarded_memory.hpp"

namespace tirramund::native {

std::string narrow_sound_name(const layout::EngineString* name) {
    layout::EngineString string{};
    if (name == nullptr || !platform::guarded_read_value(reinterpret_cast<std::uintptr_t>(name), string)) return {};
    // The checks and the read below use the local copy of the string header, so the count cannot
    // change in between; its upper bound keeps the read inside the array.
    if (string.data == nullptr || string.length < 1 || string.length > kSoundNameMaxUnits ||
        string.capacity < string.length) {
        return {};
    }
    std::array<char16_t, kSoundNameMaxUnits> units{};
    const auto count = static_cast<std::size_t>(string.length);
    if (!platform::guarded_read(reinterpret_cast<std::uintptr_t>(string.data), units.data(),
                                count * sizeof(char16_t))) {
        return {};
    }
    std::string narrow;
    narrow.reserve(count - 1);
    // Stops before the terminator: length 5 gives 4 characters, and length 1 gives an empty name,
    // the same result as a refusal.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (units[i] < 32 || units[i] > 126) return {};
        narrow.push_back(static_cast<char>(units[i]));
    }
    return narrow;
}

EngineText::EngineText(std::string_view text) : units_(text.begin(), text.end()) {
    // The added one counts the zero unit that ends a u16string's data, so "Roar" gives 5.
    const auto length = static_cast<std::int32_t>(units_.size() + 1);
    string_ = layout::EngineString{units_.data(), length, length};
}

}  // namespace tirramund::native
