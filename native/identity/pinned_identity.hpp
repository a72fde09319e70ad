#pragma once
// Every expected value that must come from one exact build of the game or of the scripting host:
// the host module's file digest, its methods' first bytes, the first bytes of every game function.
// One table per build profile (profiles/); nothing else in the module hard-codes these values.

#include <array>
#include <cstddef>
#include <cstdint>

#include "native/layout/game_layout.hpp"

namespace tirramund::native {

// Where a value comes from. A value still to be taken from the real build never matches anything,
// so the operations that depend on it refuse.
enum class PinnedSource : std::uint8_t {
    stand_in,            // the stand-in game and scripting host of this repository
    real_build,          // taken from the real game build or the shipped scripting-host file
    real_build_pending,  // to be taken from the real build; unknown here
};

struct PinnedBytes {
    PinnedSource source = PinnedSource::real_build_pending;
    std::uint8_t width = 0;
    std::array<std::uint8_t, layout::kMaxCodeIdentityWidth> bytes{};
};

struct PinnedIdentity {
    const char* profile_name;
    PinnedSource lua_host_digest_source;
    std::array<std::uint8_t, 32> lua_host_digest;
    PinnedBytes set_string_prefix;
    PinnedBytes is_integer_prefix;
    PinnedBytes get_integer_prefix;
    PinnedBytes set_integer_prefix;
    // Indexed by layout::GameFunctionId; width is the function's identity width.
    std::array<PinnedBytes, layout::kGameFunctionCount> game_code;
};

// The table of the profile this module was built for.
const PinnedIdentity& pinned_identity();

// Whether the module may call the function at its RVA in this profile: false for a function whose
// offset is still to be taken from the real build, in the real profile.
bool function_offset_known(layout::GameFunctionId id);

// Whether the module may read a data offset that is the stand-in's: false in the real profile.
bool field_offset_known(layout::StandInField field);

constexpr const PinnedBytes& pinned_code(const PinnedIdentity& pinned, layout::GameFunctionId id) {
    return pinned.game_code[static_cast<std::size_t>(id)];
}

}  // namespace tirramund::native
