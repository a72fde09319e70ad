/*
 * Reads bot members out of the game's objects and makes the game calls that set them following or
 * gathering. read_bot starts from the roster entry's process object, and that same pointer is what
 * the caller passes back to ask_to_follow and following. A failed read ends in nullopt or 0 and a
 * faulting call in false, so callers decide what each failure means. The pickup half acts for the
 * whole clan: usable_target turns a listed resource into a target, which start and later stop
 * receive.
 */
#include "native/bots/bot_calls.hpp"

#include <algorithm>

#include "native/game/actor_pose.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/layout/game_layout_world.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
namespace sig = layout::signatures;
using F = layout::GameFunctionId;

// One game function both starts and stops a pickup; this byte, passed right after the clan,
// selects which.
constexpr std::uint8_t kStopPickup = 1;
constexpr std::uint8_t kStartPickup = 0;

bool adult_or_elder(std::uint8_t life_stage) {
    return life_stage == offsets::kLifeStageAdult || life_stage == offsets::kLifeStageElder;
}

// Follows body, mesh and animation instance to the state byte, each pointer read only after the
// one before it succeeded. State 4 is returned, while 5 gives nullopt just as a failed read does.
std::optional<std::uint8_t> read_animation_state(std::uintptr_t body) {
    std::uintptr_t mesh = 0;
    std::uintptr_t instance = 0;
    std::uint8_t state = 0;
    if (!read_field(body, offsets::kCharacterMesh, mesh) || !read_field(mesh, offsets::kMeshAnimationInstance, instance) ||
        !read_field(instance, offsets::kAnimationInstanceState, state) || state > kMaxBotAnimationState) {
        return std::nullopt;
    }
    return state;
}

// One faulting slot discards both hands, so a caller never sees a half-read pair. The array holds
// two items, which kHandSlotCount must not exceed.
std::optional<std::array<std::uintptr_t, 2>> read_hands(const GameCalls& game, std::uintptr_t body) {
    std::uintptr_t holder = 0;
    if (!game.resolve_weak_reference(body + offsets::kCharacterHands, holder) || holder == 0) return std::nullopt;
    const auto hand_slot_item = game_function_as<sig::HandSlotItem>(game.image(), F::hand_slot_item);
    std::array<std::uintptr_t, 2> items{};
    for (std::int32_t slot = 0; slot < offsets::kHandSlotCount; ++slot) {
        // Fresh for each slot, so a call that writes nothing leaves 0 here and not the previous
        // slot's item.
        std::uintptr_t item = 0;
        if (!platform::guarded_call(hand_slot_item, holder, slot, &item)) return std::nullopt;
        items[static_cast<std::size_t>(slot)] = item;
    }
    return items;
}

}  // namespace

// Leaves the meaning of an unreadable byte to the caller: GameBots::following takes it as 0,
// outsider_follows as 1.
std::optional<std::uint8_t> read_follow_byte(std::uintptr_t process) {
    std::uintptr_t member_object = 0;
    std::uint8_t following = 0;
    if (!read_field(process, offsets::kProcessMemberObject, member_object) ||
        !read_field(member_object, offsets::kMemberObjectFollowing, following)) {
        return std::nullopt;
    }
    return following;
}

// Process, life stage, follow byte and location are required, and losing one of them drops the
// whole reading. Animation and hands are extras that may stay empty in a valid reading.
std::optional<BotReading> GameBots::read_bot(std::uint32_t member) const {
    const std::optional<RosterMember> entry = find_roster_member(roster_, member);
    std::uint8_t life_stage = 0;
    if (!entry || entry->process == 0 || !read_field(entry->process, offsets::kProcessLifeStage, life_stage) ||
        !adult_or_elder(life_stage)) {
        return std::nullopt;
    }
    const std::optional<std::uint8_t> following = read_follow_byte(entry->process);
    if (!following) return std::nullopt;
    BotReading bot;
    bot.process = entry->process;
    bot.following = *following;
    std::uintptr_t body = 0;
    if (!game_.member_character(clan_, member, body) || body == 0 || !read_actor_location(body, bot.location)) {
        return std::nullopt;
    }
    bot.animation = read_animation_state(body);
    bot.hands = read_hands(game_, body);
    return bot;
}

bool GameBots::ask_to_follow(std::uintptr_t process) const {
    return platform::guarded_call(game_function_as<sig::BotFollow>(game_.image(), F::bot_follow), process,
                                  std::uintptr_t{0});
}

// Reading 0 on failure means a bot is reported as following only when the game's byte confirms it.
std::uint8_t GameBots::following(std::uintptr_t process) const { return read_follow_byte(process).value_or(0); }

bool outsider_follows(const std::vector<RosterMember>& roster, const std::vector<std::uint32_t>& bots,
                      std::uint32_t local_member) {
    return std::any_of(roster.begin(), roster.end(), [&](const RosterMember& member) {
        if (!member.usable || member.id == local_member ||
            std::find(bots.begin(), bots.end(), member.id) != bots.end()) {
            return false;
        }
        // The opposite default to GameBots::following: an unreadable outsider counts as a
        // follower, which keeps the group from being exclusive and so holds pickups back.
        return read_follow_byte(member.process).value_or(1) != 0;
    });
}

bool GamePickup::start(std::uintptr_t target) const {
    return platform::guarded_call(game_function_as<sig::PickupTask>(game_.image(), F::pickup_task), clan_,
                                  kStartPickup, location_.data(), target);
}

bool GamePickup::stop(std::uintptr_t target) const {
    return platform::guarded_call(game_function_as<sig::PickupTask>(game_.image(), F::pickup_task), clan_,
                                  kStopPickup, location_.data(), target);
}

// The listed object ID is used as an address and may no longer hold that object. The first word
// must therefore point into the game image and the class must equal the listed one before the
// target field is believed. A target field that is itself 0 also reads as unusable.
std::uintptr_t GamePickup::usable_target(const exchange::BotResource& resource) const {
    const auto object = static_cast<std::uintptr_t>(resource.object_id);
    std::uintptr_t virtual_table = 0;
    std::uintptr_t object_class = 0;
    std::uintptr_t target = 0;
    if (!read_field(object, 0, virtual_table) || !game_.image().contains(virtual_table) ||
        !read_field(object, offsets::kObjectClass, object_class) || object_class != resource.class_id ||
        !read_field(object, offsets::kResourcePickupTarget, target)) {
        return 0;
    }
    return target;
}

}  // namespace tirramund::native
