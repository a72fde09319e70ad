// Pinned identity of the real profile: build 5495393 of the game and the UE4SS 3.0.1 DLL the mod
// ships with. Values still to be taken from those files are marked real_build_pending; until they
// are filled in, every check that needs one refuses (the binding stays not ready, code identity fails).
//
// To fill in: the SHA-256 of UE4SS.dll; the first 11/12/24/8 bytes of its set_string, is_integer,
// get_integer and set_integer; for every game function with an identity width, that many first
// bytes at its RVA in the game executable.
//
// Also to be taken from the real build (the module uses a reading of its own until then):
// - argument lists the documentation leaves open: UWorld::Tick's tick parameters (read as the
//   engine's ELevelTick, float); PreUpdateAnimation's three arguments after the animation instance
//   (read as float, 64-bit, 64-bit); HUD draw's arguments after the HUD (read as none); the sleep
//   end's arguments after the time cycle (three integer registers are passed on unchanged, and the
//   module's own call passes 0); the health setter's value type (float); the full argument lists
//   of add movement input and input key; the results of take body, pickup task and hand slot item;
// - offsets of game functions the documentation does not give: set relative location and
//   rotation, set relative scale, the item registry singleton and its lookup, equip, unequip,
//   reload slot, apply, initialise and fill item data, find object by name, create a named
//   object, process a game event, destroy actor, the second object registry, derive and attach an
//   additive, drop and carry a child, wound request, the two combat finishing functions,
//   placement and input axis (sim/engine/functions.hpp lists them as the stand-in knows them);
// - data offsets the documentation does not give (layout::StandInField): the second object
//   registry, a class's default object, the wounds service's current record and its kind.

#include "native/identity/pinned_identity.hpp"

namespace tirramund::native {
namespace {

PinnedIdentity make_real_identity() {
    PinnedIdentity identity{};
    identity.profile_name = "real";
    identity.lua_host_digest_source = PinnedSource::real_build_pending;
    identity.lua_host_digest = {};
    // Prefixes and game code keep their default: real_build_pending, width 0.
    for (const auto& info : layout::kGameFunctions) {
        identity.game_code[static_cast<std::size_t>(info.id)].width = info.identity_width;
    }
    return identity;
}

}  // namespace

const PinnedIdentity& pinned_identity() {
    static const PinnedIdentity identity = make_real_identity();
    return identity;
}

bool function_offset_known(layout::GameFunctionId id) {
    return !layout::game_function(id).stand_in_offset;
}

bool field_offset_known(layout::StandInField field) {
    static_cast<void>(field);
    return false;  // every such field is still the stand-in's
}

}  // namespace tirramund::native
