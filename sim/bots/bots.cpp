/*
 * Keeps follow, hand and pickup state in raw object memory at fixed offsets, and supplies the game
 * function bodies that change or read it. A follow request names a member process, which leads to
 * the member object whose byte follows_player reads; the walk itself is a separate step that the
 * caller runs each frame. Hand items are reached through the body's weak reference, so give_hands
 * has to come before put_in_hand. Pickup starts and stops share one target field and two counters
 * on the clan.
 */
#include "sim/bots/bots.hpp"

#include <cmath>

#include "sim/engine/actors.hpp"
#include "sim/engine/clan.hpp"
#include "sim/engine/equipment.hpp"
#include "sim/engine/objects.hpp"
#include "sim/equipment/equipment.hpp"
#include "sim/clan/member_process.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {

// Resolved afresh on each call, not cached; the callers here take 0 to mean the body has no hands.
std::uintptr_t hands_of(std::uintptr_t character) {
    return resolve_weak_reference(character + engine::character::kEquipment);
}

// The counter is 32 bits wide and wraps to 0 after its largest value.
void count(std::uintptr_t field) { put(field, get<std::uint32_t>(field) + 1); }

// (member process object, 0): an adult or elder that does not ignore it starts following.
void TIRRAMUND_GAME_ABI bot_follow(std::uintptr_t process, std::uint64_t) {
    const auto member_object = get<std::uintptr_t>(process + engine::member_process::kMemberObject);
    if (member_object == 0) return;
    // Counted before the stage and ignore checks, so a refused request still shows in
    // follow_requests.
    count(member_object + kMemberObjectFollowRequests);
    const std::uint8_t stage = read_demographics(process).life_stage;
    const bool grown = stage == engine::demographics::kAdult || stage == engine::demographics::kElder;
    // A refusal leaves the follow byte as it was, so a member that already follows keeps
    // following.
    if (grown && get<std::uint8_t>(member_object + kMemberObjectIgnoresFollow) == 0) {
        put<std::uint8_t>(member_object + engine::member_object::kFollowing, 1);
    }
}

// (clan, stop flag, the player's location, target).
void TIRRAMUND_GAME_ABI pickup_task(std::uintptr_t clan, std::uint8_t stop, const float*, std::uintptr_t target) {
    // A stop is handled first and does not look at the target; it counts even when no pickup was
    // running.
    if (stop != 0) {
        put<std::uintptr_t>(clan + kClanPickupTarget, 0);
        count(clan + kClanPickupStops);
        return;
    }
    // A start without a target changes nothing. A start during a running pickup replaces the
    // target and counts no stop.
    if (target == 0) return;
    put(clan + kClanPickupTarget, target);
    count(clan + kClanPickupStarts);
}

// (holder, slot, out item).
void TIRRAMUND_GAME_ABI hand_slot_item(std::uintptr_t holder, std::int32_t slot, std::uintptr_t* item) {
    *item = slot >= 0 && static_cast<std::uint32_t>(slot) < engine::equipment::kHandSlots
                ? get<std::uintptr_t>(holder + kEquipmentHandItems + static_cast<std::size_t>(slot) * 8)
                : 0;
}

}  // namespace

// A second call points the body at new hands; items held by the earlier component are not carried
// over.
std::uintptr_t give_hands(ObjectArena& objects, std::uintptr_t character) {
    const std::uintptr_t hands = objects.create("EquipmentComponent", kEquipmentObjectSize);
    put_weak_reference(character + engine::character::kEquipment, hands);
    put(hands + kEquipmentOwner, character);
    return hands;
}

std::uintptr_t hand_item(std::uintptr_t character, std::uint32_t slot) {
    const std::uintptr_t hands = hands_of(character);
    // The slot is unsigned, so one upper bound is enough. Items are 8-byte pointers: slot 1 lies 8
    // bytes past kEquipmentHandItems.
    if (hands == 0 || slot >= engine::equipment::kHandSlots) return 0;
    return get<std::uintptr_t>(hands + kEquipmentHandItems + slot * 8);
}

void put_in_hand(std::uintptr_t character, std::uint32_t slot, std::uintptr_t item) {
    const std::uintptr_t hands = hands_of(character);
    // Without hands or with a slot out of range the item is silently dropped; putting 0 empties
    // the slot.
    if (hands != 0 && slot < engine::equipment::kHandSlots) put(hands + kEquipmentHandItems + slot * 8, item);
}

bool follows_player(std::uintptr_t member_object) {
    return get<std::uint8_t>(member_object + engine::member_object::kFollowing) != 0;
}

// Affects later requests only: the follow byte of a member already following is not cleared.
void set_ignores_follow(std::uintptr_t member_object, bool ignores) {
    put<std::uint8_t>(member_object + kMemberObjectIgnoresFollow, ignores ? 1 : 0);
}

std::uint32_t follow_requests(std::uintptr_t member_object) {
    return get<std::uint32_t>(member_object + kMemberObjectFollowRequests);
}

void walk_after_player(std::uintptr_t actor, const Vec3& player, float delta_seconds) {
    Vec3 location = actor_location(actor);
    const float dx = player.x - location.x;
    const float dy = player.y - location.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Past this check distance is above kFollowDistance, so the divisions below cannot divide by
    // zero.
    if (distance <= kFollowDistance) return;
    // The step is capped so the member stops at the follow distance and does not overshoot. With
    // 0.1 s a full step is 25 units: from 400 away it moves 25, from 160 away only 10, ending at
    // 150.
    const float step = std::min(kFollowSpeed * delta_seconds, distance - kFollowDistance);
    location.x += dx / distance * step;
    location.y += dy / distance * step;
    // Only x and y changed, so height stays, and this overload keeps the rotation: the member does
    // not turn toward the player.
    place_actor(actor, location);
}

// Each call makes a new class object, so two resources never share a class pointer. Only the
// resource gets its class field written here, not the target.
Resource create_resource(ObjectArena& objects) {
    Resource resource;
    resource.class_object = objects.create("Class", 256);
    resource.object = objects.create("GatherableResource", kResourceObjectSize);
    resource.target = objects.create("GatherableResourceTarget", kResourceObjectSize);
    put(resource.object + engine::object::kClass, resource.class_object);
    put(resource.object + engine::bot_resource::kPickupTarget, resource.target);
    return resource;
}

std::uintptr_t pickup_target(std::uintptr_t clan) { return get<std::uintptr_t>(clan + kClanPickupTarget); }
std::uint32_t pickup_starts(std::uintptr_t clan) { return get<std::uint32_t>(clan + kClanPickupStarts); }
std::uint32_t pickup_stops(std::uintptr_t clan) { return get<std::uint32_t>(clan + kClanPickupStops); }

void install_bot_functions(GameImage& image) {
    image.set_body<GameFunctionId::bot_follow>(&bot_follow);
    image.set_body<GameFunctionId::pickup_task>(&pickup_task);
    image.set_body<GameFunctionId::hand_slot_item>(&hand_slot_item);
}

}  // namespace tirramund::sim
