#pragma once
// What equipment replication needs of the game, as one interface, so its rules (capture,
// publication, application, carried children, retirement) run over a scripted game in tests and over
// guarded calls in the module (equipment_calls.hpp). Objects are addresses; 0 is none. Every
// operation that can fault returns false and leaves its outputs untouched.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/game/game_calls.hpp"

namespace tirramund::native {

// Hand slots 0..2; carrying slots 3 (back) and 4 (front).
inline constexpr int kHandSlotCount = 3;
inline constexpr int kBackSocket = 3;
inline constexpr int kFrontSocket = 4;

// The values of the item data record the game fills for an item.
struct ItemData {
    std::uintptr_t definition = 0;
    std::uintptr_t additive_definition = 0;
    float fraction = 0;
    float value = 0;
    std::uint8_t byte = 0;
    std::array<std::int32_t, 5> integers{};
};

// What the game needs to create or restate an item in a slot: its definition, its additive
// definition (0 for none) and the slot's item data values, as an item data record holds them.
using SpawnParameters = ItemData;

// The loaded objects a slot's names are looked up as.
enum class ItemObjectRole : std::uint8_t { definition, additive_definition };

// A clan member as the carried-children rules see it, from the clan roster.
struct ClanChild {
    std::uint32_t member = 0;
    std::uintptr_t process = 0;
    std::uintptr_t character = 0;  // 0 when the member has no body
    std::uint8_t life_stage = 0;
};

// Who carries a member and in which socket (0 and 0 when nobody does).
struct CarryRecord {
    std::uint32_t carrier = 0;
    std::uint8_t socket = 0;
};

class EquipmentGame {
public:
    virtual ~EquipmentGame() = default;

    // Naming objects (the presentation channel's keys and names).
    virtual std::string world_object_key(std::uintptr_t object) = 0;
    virtual std::uintptr_t resolve_key(std::string_view key) = 0;
    virtual void bind_key(const std::string& key, std::uintptr_t object) = 0;
    // The definition name the item registry records for an actor; empty when it has none.
    virtual std::string item_definition_name(std::uintptr_t actor) = 0;
    // An object's own name (the last part of its path name); empty for none or "None".
    virtual std::string object_name(std::uintptr_t object) = 0;
    // The full path name as printable ASCII; nothing when it cannot be read that way.
    virtual std::optional<std::string> path_name(std::uintptr_t object) = 0;

    // Characters and their equipment components.
    virtual bool equipment_component(std::uintptr_t character, std::uintptr_t& component) = 0;
    virtual bool item_in_slot(std::uintptr_t component, int slot, std::uintptr_t& item) = 0;
    virtual bool item_data(std::uintptr_t item, ItemData& data) = 0;
    // The additive object the component records for a hand slot (0 for none).
    virtual bool slot_additive(std::uintptr_t component, int slot, std::uintptr_t& additive) = 0;
    virtual bool actor_location(std::uintptr_t actor, Vec3f& location) = 0;
    virtual bool member_id(std::uintptr_t actor, std::uint32_t& member) = 0;

    // Applying.
    // A loaded object of the game's item classes for the role with that name; 0 when there is none.
    virtual std::uintptr_t find_item_object(std::string_view name, ItemObjectRole role) = 0;
    // Every actor of the world, levels in order, actors in order, within the scan bounds.
    virtual std::vector<std::uintptr_t> world_actors() = 0;
    // The local character and the bodies of the clan's members: whose hands an item may sit in.
    virtual std::vector<std::uintptr_t> clan_characters() = 0;
    virtual bool derive_additive(std::uintptr_t definition, std::uintptr_t additive_definition,
                                 std::uintptr_t& additive) = 0;
    virtual bool unequip(std::uintptr_t component, int slot, bool flag) = 0;
    virtual bool reload_slot(std::uintptr_t component, int slot, const SpawnParameters& parameters) = 0;
    virtual bool equip(std::uintptr_t component, std::uintptr_t item, int slot) = 0;
    virtual bool apply_item_data(std::uintptr_t item, const SpawnParameters& parameters) = 0;
    // Spawns the additive into the world and attaches it to the slot, replacing the slot's previous
    // one; 0 removes the slot's additive.
    virtual bool place_additive(std::uintptr_t component, int slot, std::uintptr_t additive) = 0;

    // Carried children. The roster's members; throws "ERROR: live clan member process required"
    // for an entry without a process object.
    virtual std::vector<ClanChild> clan_children() = 0;
    virtual bool carry_record(std::uintptr_t process, CarryRecord& record) = 0;
    // The game's drop function on the child's character.
    virtual bool drop_child(std::uintptr_t child_character) = 0;
    // A carry event for carrier and child, submitted to the child's character.
    virtual bool submit_carry(std::uintptr_t carrier_character, std::uintptr_t child_character) = 0;
    // Moves a carried child from one carrying socket of the component to another and records it.
    virtual bool move_child_socket(std::uintptr_t component, const ClanChild& child, int from, int to) = 0;

    // Retirement: removes the actor from the second object registry when it is listed there, then
    // destroys it in the world.
    virtual bool destroy_item_actor(std::uintptr_t actor) = 0;
};

}  // namespace tirramund::native
