// Pinned identity of the stand-in profile. Every value is the stand-in's: taken at build time from the
// stand-in scripting host file and a laid-out stand-in image (generated header, see CMakeLists.txt).
// The stand-in describes its functions by RVA in its own books; a function of the module's table
// that the stand-in has not at that RVA, or compares over another width, gets no pinned code, so
// its check refuses as it would against another build.

#include <algorithm>

#include "native/identity/pinned_identity.hpp"
#include "sim_pinned_values.hpp"

namespace tirramund::native {
namespace {

template <std::size_t N>
PinnedBytes stand_in(const std::array<std::uint8_t, N>& bytes, std::size_t width = N) {
    PinnedBytes pinned;
    pinned.source = PinnedSource::stand_in;
    pinned.width = static_cast<std::uint8_t>(width);
    std::copy_n(bytes.begin(), width, pinned.bytes.begin());
    return pinned;
}

PinnedIdentity make_stand_in_identity() {
    PinnedIdentity identity{};
    identity.profile_name = "sim";
    identity.lua_host_digest_source = PinnedSource::stand_in;
    identity.lua_host_digest = kStandInLuaHostDigest;
    identity.set_string_prefix = stand_in(kStandInSetStringPrefix);
    identity.is_integer_prefix = stand_in(kStandInIsIntegerPrefix);
    identity.get_integer_prefix = stand_in(kStandInGetIntegerPrefix);
    identity.set_integer_prefix = stand_in(kStandInSetIntegerPrefix);
    for (const auto& info : layout::kGameFunctions) {
        PinnedBytes& pinned = identity.game_code[static_cast<std::size_t>(info.id)];
        pinned.width = info.identity_width;
        for (const StandInGameCode& code : kStandInGameCode) {
            if (code.rva == info.rva && code.width == info.identity_width) pinned = stand_in(code.bytes, code.width);
        }
    }
    return identity;
}

}  // namespace

const PinnedIdentity& pinned_identity() {
    static const PinnedIdentity identity = make_stand_in_identity();
    return identity;
}

bool function_offset_known(layout::GameFunctionId id) {
    static_cast<void>(id);
    return true;  // the stand-in lays out every function at its RVA
}

bool field_offset_known(layout::StandInField field) {
    static_cast<void>(field);
    return true;  // the stand-in's own offsets
}

}  // namespace tirramund::native
