#pragma once
// Meteor sites: the host publishes the state of every meteor actor of its world, keyed by a site id
// taken from the actor's path name; a client sets its own meteor actors to the host's states. The
// step acts at most every 2 seconds. The game's functions are reached through MeteorGame; the level
// and actor arrays are read directly with guarded reads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/clock_control.hpp"
#include "exchange/meteor_sites.hpp"
#include "native/world/meteor_state.hpp"
#include "native/game/world_actors.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kMeteorStepPeriodNs = 2'000'000'000;
// Super class links followed at most when deciding whether a class derives from the meteor class.
inline constexpr int kMaxClassDepth = 32;
inline constexpr std::size_t kMaxMeteorPathCharacters = 2047;
// States above this are not meteor states.
inline constexpr std::uint8_t kMaxMeteorState = 2;

class MeteorGame {
public:
    virtual ~MeteorGame() = default;
    // The meteor class, after the state setter proved its code identity; 0 when it did not.
    virtual std::uintptr_t meteor_class() const = 0;
    // The actor's path name; empty when the game gave none.
    virtual std::u16string path_name(std::uintptr_t actor) const = 0;
    virtual bool set_state(std::uintptr_t actor, std::uint8_t state) const = 0;
};

// The site id of a path name: the lower-case hexadecimal 64-bit FNV-1a hash of its bytes. Empty when
// the path is not 1 to 2047 printable ASCII characters.
std::string meteor_site_id(std::u16string_view path);

// Every actor of the world's levels whose class is the meteor class or derives from it, in level
// and actor order. Unreadable or out-of-bounds arrays are skipped.
std::vector<std::uintptr_t> find_meteor_actors(std::uintptr_t world, std::uintptr_t meteor_class);

// True when the step acts this cycle; it then waits one period.
bool meteor_step_due(MeteorState& state, std::int64_t now_ns);

// The step after its period check, with the mode and the host's sites copied from the shared state.
// On the host it returns the local site list to publish; a client applies the host's states and
// counts each one set in meteor_updates.
std::optional<std::string> meteor_step(MeteorState& state, const MeteorGame& game, exchange::ClockMode mode,
                                       const exchange::MeteorSites& remote, std::uintptr_t world,
                                       std::uint64_t& meteor_updates);

}  // namespace tirramund::native
