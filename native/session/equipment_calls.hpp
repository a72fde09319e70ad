/*
 * Lets equipment code written against the EquipmentGame interface reach a running game through one
 * AdapterSession. The object holds nothing but a reference to that session, so state shared
 * between calls lives there and not here. Strings, addresses and lists come back as return values,
 * while the bool operations that look something up hand it over through a reference parameter.
 */
#pragma once
// The game's side of equipment replication for one session: the EquipmentGame operations as guarded
// reads and guarded calls of the game functions at their offsets, with the session's object key
// cache, clan, world and local character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/session/adapter_session.hpp"
#include "native/equipment/equipment_game.hpp"

namespace tirramund::native {

class SessionEquipmentGame final : public EquipmentGame {
public:
    // Binds to the session without owning it, so the session must outlive this object. A native
    // start replaces the session object, which means an instance made for one run cannot be
    // carried into the next.
    explicit SessionEquipmentGame(AdapterSession& session) : session_(session) {}

    std::string world_object_key(std::uintptr_t object) override;
    std::uintptr_t resolve_key(std::string_view key) override;
    void bind_key(const std::string& key, std::uintptr_t object) override;
    std::string item_definition_name(std::uintptr_t actor) override;
    std::string object_name(std::uintptr_t object) override;
    // The optional keeps "no path name" apart from an empty one, a difference the plain string
    // lookups above cannot express.
    std::optional<std::string> path_name(std::uintptr_t object) override;

    bool equipment_component(std::uintptr_t character, std::uintptr_t& component) override;
    bool item_in_slot(std::uintptr_t component, int slot, std::uintptr_t& item) override;
    bool item_data(std::uintptr_t item, ItemData& data) override;
    bool slot_additive(std::uintptr_t component, int slot, std::uintptr_t& additive) override;
    bool actor_location(std::uintptr_t actor, Vec3f& location) override;
    bool member_id(std::uintptr_t actor, std::uint32_t& member) override;

    std::uintptr_t find_item_object(std::string_view name, ItemObjectRole role) override;
    std::vector<std::uintptr_t> world_actors() override;
    std::vector<std::uintptr_t> clan_characters() override;
    bool derive_additive(std::uintptr_t definition, std::uintptr_t additive_definition,
                         std::uintptr_t& additive) override;
    bool unequip(std::uintptr_t component, int slot, bool flag) override;
    bool reload_slot(std::uintptr_t component, int slot, const SpawnParameters& parameters) override;
    // The item comes before the slot here, but place_additive takes the slot first. Addresses are
    // plain integers that convert to int, so swapped arguments can still compile.
    bool equip(std::uintptr_t component, std::uintptr_t item, int slot) override;
    bool apply_item_data(std::uintptr_t item, const SpawnParameters& parameters) override;
    bool place_additive(std::uintptr_t component, int slot, std::uintptr_t additive) override;

    std::vector<ClanChild> clan_children() override;
    bool carry_record(std::uintptr_t process, CarryRecord& record) override;
    bool drop_child(std::uintptr_t child_character) override;
    bool submit_carry(std::uintptr_t carrier_character, std::uintptr_t child_character) override;
    // Both sockets are plain ints, so only their order tells source from destination.
    bool move_child_socket(std::uintptr_t component, const ClanChild& child, int from, int to) override;

    bool destroy_item_actor(std::uintptr_t actor) override;

private:
    AdapterSession& session_;
};

}  // namespace tirramund::native
