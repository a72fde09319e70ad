/*
 * Walks the world's meteor actors and, depending on the clock mode, either collects their states
 * for publishing or brings them to the states received. Both sides match sites by a hash of the
 * path name, since actor addresses mean nothing in another process. Callers ask meteor_step_due
 * first, because meteor_step does not look at the period itself. MeteorState carries the resolved
 * class and the next due time from one call to the next.
 */
#include "native/world/meteor_step.hpp"

#include <map>

#include "native/layout/game_layout_world.hpp"
#include "native/game/mesh_identity.hpp"
#include "native/game/world_actors.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
using exchange::ClockMode;

// Whether a class is the meteor class or derives from it, decided once per class within one walk.
class MeteorClassTest {
public:
    explicit MeteorClassTest(std::uintptr_t meteor_class) : meteor_class_(meteor_class) {}

    // Climbs the super class links from the object's own class, which counts as depth 0, so at
    // most 33 classes are compared. The bound also ends the climb on a chain that loops.
    bool operator()(std::uintptr_t object_class) {
        if (const auto known = decided_.find(object_class); known != decided_.end()) return known->second;
        bool derives = false;
        std::uintptr_t current = object_class;
        for (int depth = 0; depth <= kMaxClassDepth && current != 0; ++depth) {
            if (current == meteor_class_) {
                derives = true;
                break;
            }
            // An unreadable link ends the climb as "not derived", and that answer is remembered
            // for this walk too.
            if (!platform::guarded_read_value(current + offsets::kClassSuper, current)) break;
        }
        decided_.emplace(object_class, derives);
        return derives;
    }

private:
    std::uintptr_t meteor_class_;
    std::map<std::uintptr_t, bool> decided_;
};

}  // namespace

std::string meteor_site_id(std::u16string_view path) {
    if (path.empty() || path.size() > kMaxMeteorPathCharacters) return {};
    std::string ascii;
    ascii.reserve(path.size());
    for (const char16_t unit : path) {
        // One unit outside printable ASCII rejects the whole path, so the narrowing cast below
        // cannot change a character.
        if (unit < 0x20 || unit > 0x7E) return {};
        ascii.push_back(static_cast<char>(unit));
    }
    std::uint64_t hash = fnv1a64(ascii.data(), ascii.size());
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    // Takes the lowest four bits first and puts each digit in front: 0x1a3 grows as "3", "a3",
    // "1a3". Leading zeros are not written, and a hash of 0 still gives "0", so an empty id only
    // ever means a rejected path.
    do {
        id.insert(id.begin(), kDigits[hash & 0xF]);
        hash >>= 4;
    } while (hash != 0);
    return id;
}

std::vector<std::uintptr_t> find_meteor_actors(std::uintptr_t world, std::uintptr_t meteor_class) {
    std::vector<std::uintptr_t> meteors;
    if (meteor_class == 0) return meteors;
    MeteorClassTest is_meteor(meteor_class);
    for (const std::uintptr_t actor : world_actors(world)) {
        std::uintptr_t actor_class = 0;
        if (!platform::guarded_read_value(actor + offsets::kObjectClass, actor_class) || actor_class == 0) continue;
        if (is_meteor(actor_class)) meteors.push_back(actor);
    }
    return meteors;
}

bool meteor_step_due(MeteorState& state, std::int64_t now_ns) {
    if (now_ns < state.next_step_ns) return false;
    // Counted from now and not from the missed due time, so a late step is not followed by a burst
    // of catch-up steps.
    state.next_step_ns = now_ns + kMeteorStepPeriodNs;
    return true;
}

std::optional<std::string> meteor_step(MeteorState& state, const MeteorGame& game, ClockMode mode,
                                       const exchange::MeteorSites& remote, std::uintptr_t world,
                                       std::uint64_t& meteor_updates) {
    if (!(mode == ClockMode::host || (mode == ClockMode::client && !remote.empty()))) return std::nullopt;
    if (state.meteor_class == 0) state.meteor_class = game.meteor_class();
    // A class of 0 is not remembered as a failure; the next step asks again.
    if (state.meteor_class == 0) return std::nullopt;

    exchange::MeteorSites local;
    for (const std::uintptr_t actor : find_meteor_actors(world, state.meteor_class)) {
        std::uint8_t site_state = 0;
        // Only the host leaves out state 0. A client must keep such an actor, since the host may
        // want it raised from 0 to 1 or 2.
        if (!platform::guarded_read_value(actor + offsets::kMeteorState, site_state) || site_state > kMaxMeteorState ||
            (mode == ClockMode::host && site_state == 0)) {
            continue;
        }
        const std::string id = meteor_site_id(game.path_name(actor));
        if (id.empty()) continue;
        if (mode == ClockMode::host) {
            // The list is read back at most this many sites; the rest could not be published anyway.
            if (local.size() < exchange::kMeteorSitesMaxCount || local.contains(id)) local[id] = site_state;
        } else if (const auto wanted = remote.find(id); wanted != remote.end() && wanted->second != site_state) {
            if (game.set_state(actor, wanted->second)) meteor_updates += 1;
        }
    }
    if (mode != ClockMode::host) return std::nullopt;
    // A host without any listed site still returns a formatted, empty list, which differs from
    // nullopt, meaning no list this time.
    return exchange::format_meteor_sites(local);
}

}  // namespace tirramund::native
