#pragma once
// What the stand-in's characters hold: item definitions and additive definitions (loaded objects of
// the game's item classes, found by name), the item data of each item (items.hpp lays the actors
// out), what the characters' equipment components hold (hand slots 0..2, carrying slots 3 and 4) and the
// game functions that change it: equip, unequip, reload a slot, apply, initialise and fill item data,
// derive and attach additives, carry and drop children, destroy actors (and the second object
// registry). A player picks up, drops, eats and carries through these same functions, so a detour on
// any of them sees the player's own actions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "sim/characters/character.hpp"
#include "sim/image/game_image.hpp"
#include "sim/world/levels.hpp"
#include "sim/image/object_arena.hpp"
#include "sim/world/world.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kEquipmentObjectSize = 1200;
// Stand-in-only fields of an equipment component.
inline constexpr std::size_t kEquipmentHandItems = 1100;  // one item pointer per hand slot
inline constexpr std::size_t kEquipmentOwner = 1160;   // the character the component belongs to
inline constexpr std::size_t kEquipmentSlotCount = 5;  // hand slots 0..2, carrying slots 3 and 4

// Item state the game keeps for an item actor.
struct HeldItemState {
    std::uintptr_t definition = 0;
    std::uintptr_t additive_definition = 0;
    float fraction = 1.0f;
    float value = 0;
    std::uint8_t byte = 0;
    std::array<std::int32_t, 5> integers{-1, -1, -1, -1, -1};
    std::uintptr_t holder = 0;  // the equipment component holding it, 0 on the ground
};

// How the game's additive attach behaves: as it should, or reporting success while it leaves the
// slot without an additive or with another one.
enum class AdditiveAttach { faithful, leaves_none, leaves_another };
inline constexpr char kStrayAdditive[] = "StrayAdditive";  // the other one

class Equipment {
public:
    // Installs the item functions and the item classes; levels receive spawned items (level 0 is the
    // persistent level).
    Equipment(GameImage& image, ObjectArena& objects, World& world, WorldLevels& levels, std::uintptr_t clan);
    ~Equipment();
    Equipment(const Equipment&) = delete;
    Equipment& operator=(const Equipment&) = delete;

    // The definition (or additive definition) of that name, created on first use.
    std::uintptr_t definition(const std::string& name);
    // An additive definition is the default object of its own class of the same name.
    std::uintptr_t additive_definition(const std::string& name);
    // The game no longer finds the definition of that name.
    void unload(const std::string& name);
    // An item placed in the level (its path names the level and the item), lying at location.
    std::uintptr_t place_item(const std::string& definition, const std::string& name, const Vec3& location);

    // What a player does, through the game's functions at their offsets.
    void pick_up(std::uintptr_t character, std::uintptr_t item, std::uint32_t slot);
    void drop(std::uintptr_t character, std::uint32_t slot);
    void eat(std::uintptr_t character, std::uint32_t slot);
    void carry(std::uintptr_t character, std::uintptr_t child_character);
    void put_down(std::uintptr_t child_character);

    std::uintptr_t slot_item(std::uintptr_t character, std::uint32_t slot) const;
    std::string definition_name(std::uintptr_t item) const;
    float fraction(std::uintptr_t item) const;
    bool alive(std::uintptr_t item) const;
    // Items of a definition still in the world.
    std::size_t count(const std::string& definition) const;

    void set_additive_attach(AdditiveAttach attach) { additive_attach_ = attach; }
    AdditiveAttach additive_attach() const { return additive_attach_; }

    // Used by the function bodies.
    std::uintptr_t find(const std::u16string& name) const;
    std::uintptr_t spawn_from_definition(std::uintptr_t definition);
    HeldItemState* state(std::uintptr_t item);
    bool destroy(std::uintptr_t actor);
    std::uintptr_t process_of(std::uint32_t member) const;
    std::uintptr_t character_of_member(std::uint32_t member) const;
    std::uintptr_t item_class() const { return item_definition_class_; }
    GameImage& image() { return image_; }

private:
    std::uintptr_t named_object(const std::string& name, std::uintptr_t class_object);

    GameImage& image_;
    ObjectArena& objects_;
    World& world_;
    WorldLevels& levels_;
    std::uintptr_t clan_;
    std::uintptr_t item_definition_class_ = 0;
    std::uintptr_t additive_definition_class_ = 0;
    std::map<std::u16string, std::uintptr_t> named_;
    std::map<std::uintptr_t, HeldItemState> items_;
    std::size_t spawned_ = 0;
    AdditiveAttach additive_attach_ = AdditiveAttach::faithful;
};

// The Equipment of the published game image (null when none).
Equipment* current_equipment();

}  // namespace tirramund::sim
