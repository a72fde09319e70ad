/*
 * Answers combat replication's questions about game objects and carries out its changes, holding
 * the session as const throughout. Classes are recognised by walking the super class pointers and
 * comparing short names, services by scanning the character's service container, and members by
 * searching session state before the clan roster. These lookups build on each other: find_animal
 * filters the world's actors through is_animal, which in turn asks member_of. A field read that
 * fails here ends in 0, false or an empty list, whereas a roster entry without a process makes
 * member_of throw.
 */
#include "native/session/combat_calls.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "native/game/actor_pose.hpp"
#include "native/players/clan_roster.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/layout/game_layout_combat.hpp"
#include "native/layout/game_layout_world.hpp"
#include "native/identity/pinned_identity.hpp"
#include "native/session/presentation_objects.hpp"
#include "native/game/world_actors.hpp"
#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
namespace sig = layout::signatures;
using F = layout::GameFunctionId;

// Largest gap between the requested health and the health read back that set_health still counts
// as success.
constexpr float kHealthTolerance = 1e-5f;

std::uintptr_t class_of(std::uintptr_t object) {
    std::uintptr_t object_class = 0;
    return read_field(object, offsets::kObjectClass, object_class) ? object_class : 0;
}

std::uintptr_t super_class(std::uintptr_t class_object) {
    std::uintptr_t super = 0;
    return read_field(class_object, offsets::kClassSuper, super) ? super : 0;
}

// The object's class or one of the next `supers` classes above it is named name.
bool class_chain_names(const GameCalls& game, std::uintptr_t object, std::string_view name, int supers) {
    std::uintptr_t current = class_of(object);
    // The bound is inclusive: supers = 0 tests just the object's own class, supers = 2 up to three
    // classes. A failed read of the next class gives 0 and ends the walk.
    for (int depth = 0; depth <= supers && current != 0; ++depth) {
        if (class_short_name(game, current) == name) return true;
        current = super_class(current);
    }
    return false;
}

// Copies the service pointers out in one guarded read. The count comes from game memory, so it
// must lie between 1 and kMaxServices before it sizes the vector; testing for below 1 first also
// keeps a negative count from turning into a huge size_t. Single entries can still be 0, which the
// caller has to skip.
std::vector<std::uintptr_t> services_of(std::uintptr_t actor) {
    std::uintptr_t container = 0;
    std::uintptr_t data = 0;
    std::int32_t count = 0;
    std::vector<std::uintptr_t> services;
    if (!read_field(actor, offsets::kCharacterServices, container) || container == 0 ||
        !read_field(container, offsets::kServiceContainerServices, data) ||
        !read_field(container, offsets::kServiceContainerServiceCount, count) || count < 1 ||
        static_cast<std::size_t>(count) > layout::kMaxServices || data == 0) {
        return services;
    }
    services.resize(static_cast<std::size_t>(count));
    // Cleared on failure, because the resized vector would otherwise pass for a list of services.
    if (!platform::guarded_read(data, services.data(), services.size() * sizeof(std::uintptr_t))) services.clear();
    return services;
}

}  // namespace

std::string class_short_name(const GameCalls& game, std::uintptr_t class_object) {
    std::string path = ascii_path_name(game, class_object);
    const std::size_t dot = path.rfind('.');
    // A path such as A.B.C gives C; one without a dot is returned whole.
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::uintptr_t GameCombat::resolve(std::uintptr_t reference_address) const {
    std::uintptr_t object = 0;
    return session_.game.resolve_weak_reference(reference_address, object) ? object : 0;
}

// Searches session state first and walks the roster last, since that needs a game call for each
// usable member. The result 0 means that the actor stands for no member, which is_animal relies
// on. While the local member is still 0, the local body falls through to the later lookups.
std::uint32_t GameCombat::member_of(std::uintptr_t actor) const {
    if (actor == 0) return 0;
    if (actor == session_.local.body && session_.local.member != 0) return session_.local.member;
    for (const auto& [member, entry] : session_.remote.entries) {
        if (entry.actor == actor) return member;
    }
    for (const RosterMember& entry : read_clan_roster(session_.start.clan)) {
        // Tested before usable, so an entry without a process throws even if it would have been
        // skipped; a match earlier in the roster returns before reaching it.
        if (entry.process == 0) throw std::runtime_error(std::string(kLiveMemberProcessRequired));
        if (!entry.usable) continue;
        std::uintptr_t character = 0;
        if (session_.game.member_character(session_.start.clan, entry.id, character) && character == actor) {
            return entry.id;
        }
    }
    return 0;
}

// Walks upward from the actor's class. The human class decides against at once, while the game
// character class is merely noted, and a chain longer than kMaxCharacterClassDepth is not followed
// further. member_of comes last and runs only for game characters, because it may have to walk the
// roster.
bool GameCombat::is_animal(std::uintptr_t actor) const {
    bool game_character = false;
    std::uintptr_t current = class_of(actor);
    for (int depth = 0; depth < layout::kMaxCharacterClassDepth && current != 0; ++depth) {
        const std::string name = class_short_name(session_.game, current);
        if (name == layout::kHumanCharacterClass) return false;
        if (name == layout::kGameCharacterClass) game_character = true;
        current = super_class(current);
    }
    return game_character && member_of(actor) == 0;
}

std::string GameCombat::path_name(std::uintptr_t object) const { return ascii_path_name(session_.game, object); }

std::uintptr_t GameCombat::member_character(std::uint32_t member) const {
    std::uintptr_t character = 0;
    return member != 0 && session_.game.member_character(session_.start.clan, member, character) ? character : 0;
}

// Returns the first match in container order; a service also matches through a super class, up to
// kMaxServiceSuperClasses levels above its own class.
std::uintptr_t GameCombat::service(std::uintptr_t actor, std::string_view class_name) const {
    for (const std::uintptr_t service : services_of(actor)) {
        if (service != 0 && class_chain_names(session_.game, service, class_name, layout::kMaxServiceSuperClasses)) {
            return service;
        }
    }
    return 0;
}

std::uintptr_t GameCombat::find_animal(std::string_view path) const {
    // Without this test an empty path would match an actor whose own path name comes back empty.
    if (path.empty()) return 0;
    for (const std::uintptr_t actor : world_actors(session_.tick.world)) {
        // The path is compared first, so that the class walk and member lookup run just for an
        // actor with the right name.
        if (this->path_name(actor) == path && is_animal(actor)) return actor;
    }
    return 0;
}

bool GameCombat::read_health(std::uintptr_t health_service, float& health) const {
    return read_field(health_service, offsets::kHealthValue, health);
}

// Calls the setter only if the value differs, then reads the health back, so the result tells what
// the game kept. If 1.0 was requested and 0.8 is read back, the gap of 0.2 exceeds the tolerance
// and the answer is false.
bool GameCombat::set_health(std::uintptr_t health_service, float health) const {
    float current = 0;
    if (!read_health(health_service, current)) return false;
    if (current != health) {
        const auto setter = game_function_as<sig::SetHealth>(session_.game.image(), F::combat_set_health);
        if (!platform::guarded_call(setter, health_service, health) || !read_health(health_service, current)) {
            return false;
        }
    }
    return std::fabs(current - health) <= kHealthTolerance;
}

bool GameCombat::request_wound(std::uintptr_t character, std::uint32_t value) const {
    const GameImage& image = session_.game.image();
    std::uintptr_t container = 0;
    std::uintptr_t event_class = 0;
    std::uintptr_t event = 0;
    // Checked before anything else, so that no event object is constructed when the request
    // function's offset is unknown.
    if (!function_offset_known(F::wound_request) || !read_field(character, offsets::kCharacterServices, container) ||
        container == 0 ||
        !platform::guarded_call(game_function_as<sig::FindClass>(image, F::find_class), event_class,
                                std::uintptr_t{0}, layout::kAnyPackage, layout::kWoundRequestEventClass.data(),
                                false) ||
        event_class == 0 ||
        !platform::guarded_call(game_function_as<sig::ConstructObject>(image, F::construct_object), event,
                                event_class, container, std::uint64_t{0}, std::uint32_t{0}, std::uint32_t{0},
                                std::uintptr_t{0}, false, static_cast<void*>(nullptr), false) ||
        event == 0) {
        return false;
    }
    // The value must be in the event before the request function receives it; a failed write skips
    // the request.
    return platform::guarded_write_value(event + offsets::kWoundRequestValue, value) &&
           call_if_known<sig::WoundRequest>(image, F::wound_request, event);
}

// Just two outcomes lead to a game call: 4 uses the first finishing function with argument 0, 5
// the second with argument 2. Any other outcome returns false and leaves the combat as it is.
bool GameCombat::finish_combat(std::uintptr_t combat_service, std::uint8_t outcome) const {
    const GameImage& image = session_.game.image();
    if (outcome == 4) {
        return call_if_known<sig::FinishCombat>(image, F::finish_combat_first, combat_service, std::uint8_t{0});
    }
    if (outcome == 5) {
        return call_if_known<sig::FinishCombat>(image, F::finish_combat_second, combat_service, std::uint8_t{2});
    }
    return false;
}

bool GameCombat::start_combat(std::uintptr_t combat_service, std::uintptr_t character) const {
    std::uint8_t answer = 0;
    // The result tells whether the guarded call went through; the game's answer byte does not
    // enter into it.
    return platform::guarded_call(game_function_as<sig::CombatStart>(session_.game.image(), F::combat_suppressible),
                                  answer, combat_service, character, std::uint8_t{0});
}

bool GameCombat::read_placement(std::uintptr_t actor, Placement& placement) const {
    ActorPose pose;
    if (!read_actor_pose(session_.game, actor, pose)) return false;
    // Location fills indices 0 to 2 and rotation 3 to 5; place() unpacks the same order, so the
    // two must change together.
    placement = {pose.location[0], pose.location[1], pose.location[2],
                 pose.rotation[0], pose.rotation[1], pose.rotation[2]};
    return true;
}

bool GameCombat::place(std::uintptr_t actor, const Placement& placement) const {
    bool teleported = false;
    // A completed call is not enough: the game must also report through teleported that the actor
    // moved.
    return session_.game.teleport_actor(actor, {placement[0], placement[1], placement[2]},
                                        {placement[3], placement[4], placement[5]}, teleported) &&
           teleported;
}

}  // namespace tirramund::native
