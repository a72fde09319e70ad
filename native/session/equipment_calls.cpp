/*
 * Lets the equipment steps inspect and change hand slots, items and carried children by calling
 * the game's functions and reading its fields. Item values travel in an ItemDataRecord, a byte
 * buffer in the game's layout: item_data copies values out of it, apply_item_data changes some of
 * them and hands it back, and reload_slot embeds one in a larger spawn record. Multi-step methods
 * stop at the first step that fails and report false or 0, so the order of their steps decides
 * what has already happened by then. World, clan and image all come from the session.
 */
#include "native/session/equipment_calls.hpp"

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "native/game/actor_pose.hpp"
#include "native/players/clan_roster.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout_equipment.hpp"
#include "native/layout/game_layout_world.hpp"
#include "native/world/meteor_step.hpp"
#include "native/game/object_path_name.hpp"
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

constexpr std::uint8_t kEquipMode = 1;
constexpr std::uint8_t kEquipFlag = 0;
constexpr std::uint8_t kUnequipLast = 1;
constexpr std::uint8_t kDropArgument = 1;

// An item data record as the game lays it out, aligned for its pointer fields.
struct alignas(8) ItemDataRecord {
    // Starts zeroed, so in a record the game has not initialised, as in reload_slot, the bytes
    // that put() does not write are 0.
    std::array<std::uint8_t, offsets::kItemDataSize> bytes{};

    template <class T>
    void put(std::size_t offset, const T& value) {
        // Copies bytes because a typed pointer into the array would break the aliasing rules and
        // could be misaligned. The caller keeps offset plus the size of T within kItemDataSize,
        // and T must match the width of the game's field.
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
    template <class T>
    T get(std::size_t offset) const {
        T value{};
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
};

// Leaves both definition pointers alone: apply_item_data keeps those the item already has, while
// reload_slot writes them itself.
void put_values(ItemDataRecord& record, const SpawnParameters& parameters) {
    record.put(offsets::kItemDataFraction, parameters.fraction);
    record.put(offsets::kItemDataByte, parameters.byte);
    record.put(offsets::kItemDataIntegers, parameters.integers);
    record.put(offsets::kItemDataValue, parameters.value);
}

std::string printable(std::u16string_view units) {
    std::string text;
    for (const char16_t unit : units) {
        if (unit < 32 || unit > 126) return {};
        text.push_back(static_cast<char>(unit));
    }
    return text;
}

// Compares class addresses rather than names, and the object's own class counts as a match. The
// depth limit ends the walk even if the super class pointers never reach 0.
bool derives_from(std::uintptr_t object, std::uintptr_t wanted_class) {
    std::uintptr_t current = 0;
    if (!read_field(object, offsets::kObjectClass, current)) return false;
    for (int depth = 0; depth <= kMaxClassDepth && current != 0; ++depth) {
        if (current == wanted_class) return true;
        if (!read_field(current, offsets::kClassSuper, current)) return false;
    }
    return false;
}

// Searches all packages for the class; 0 stands for both a failed call and a class that was not
// found.
std::uintptr_t find_class(const GameImage& image, const char16_t* name) {
    std::uintptr_t found = 0;
    if (!call_if_known<sig::FindClass>(image, F::find_class, found, std::uintptr_t{0}, layout::kAnyPackage, name,
                                       false)) {
        return 0;
    }
    return found;
}

}  // namespace

std::string SessionEquipmentGame::world_object_key(std::uintptr_t object) {
    return native::world_object_key(session_, object);
}

std::uintptr_t SessionEquipmentGame::resolve_key(std::string_view key) { return resolve_object_key(session_, key); }

void SessionEquipmentGame::bind_key(const std::string& key, std::uintptr_t object) {
    // The binding goes into the presentation state's object_keys, so equipment and presentation
    // share one table.
    bind_object_key(session_.presentation.object_keys, object, key);
}

std::string SessionEquipmentGame::item_definition_name(std::uintptr_t actor) {
    return native::item_definition_name(session_.game, actor);
}

std::string SessionEquipmentGame::object_name(std::uintptr_t object) {
    if (object == 0) return {};
    const std::string path = printable(object_path_name(session_.game, object, kAsciiPathMaxCharacters));
    // Cuts after the last separator of any of the three kinds: /Items/Tools.Axe gives Axe.
    const std::size_t last = path.find_last_of(".:/");
    std::string name = last == std::string::npos ? path : path.substr(last + 1);
    // Unreal prints an empty name as None, so that text is reported as no name.
    return name == "None" ? std::string{} : name;
}

std::optional<std::string> SessionEquipmentGame::path_name(std::uintptr_t object) {
    std::string path = ascii_path_name(session_.game, object);
    // An unreadable path becomes nullopt, so callers need not treat an empty string as a special
    // case.
    if (path.empty()) return std::nullopt;
    return path;
}

bool SessionEquipmentGame::equipment_component(std::uintptr_t character, std::uintptr_t& component) {
    // Without the null test the field offset alone would be taken for the address of the
    // reference.
    return character != 0 && session_.game.resolve_weak_reference(character + offsets::kCharacterEquipment, component);
}

bool SessionEquipmentGame::item_in_slot(std::uintptr_t component, int slot, std::uintptr_t& item) {
    // Stays 0 if the game writes no item, so a true result with item 0 has to be expected. The
    // caller's variable is assigned only after the call succeeded.
    std::uintptr_t found = 0;
    if (component == 0 || !call_if_known<sig::HandSlotItem>(session_.start.image, F::hand_slot_item, component,
                                                            static_cast<std::int32_t>(slot), &found)) {
        return false;
    }
    item = found;
    return true;
}

bool SessionEquipmentGame::item_data(std::uintptr_t item, ItemData& data) {
    const GameImage& image = session_.start.image;
    ItemDataRecord record;
    // The record must be initialised before the game fills it from the item. The caller's data is
    // written after both calls succeeded and is untouched on failure.
    if (!call_if_known<sig::InitItemData>(image, F::init_item_data, record.bytes.data()) ||
        !call_if_known<sig::FillItemData>(image, F::fill_item_data, record.bytes.data(), item)) {
        return false;
    }
    data.definition = record.get<std::uintptr_t>(offsets::kItemDataDefinition);
    data.additive_definition = record.get<std::uintptr_t>(offsets::kItemDataAdditiveDefinition);
    data.fraction = record.get<float>(offsets::kItemDataFraction);
    data.value = record.get<float>(offsets::kItemDataValue);
    data.byte = record.get<std::uint8_t>(offsets::kItemDataByte);
    data.integers = record.get<std::array<std::int32_t, 5>>(offsets::kItemDataIntegers);
    return true;
}

bool SessionEquipmentGame::slot_additive(std::uintptr_t component, int slot, std::uintptr_t& additive) {
    // The slots lie at a fixed stride: slot 2 is read at kEquipmentSlotAdditives plus twice the
    // stride. The slot must not be negative, because the cast to size_t would wrap it to a huge
    // offset.
    return read_field(
        component,
        offsets::kEquipmentSlotAdditives + offsets::kEquipmentSlotAdditiveStride * static_cast<std::size_t>(slot),
        additive);
}

bool SessionEquipmentGame::actor_location(std::uintptr_t actor, Vec3f& location) {
    return read_actor_location(actor, location);
}

bool SessionEquipmentGame::member_id(std::uintptr_t actor, std::uint32_t& member) {
    // Reads the id from the character itself, unlike GameCombat::member_of, which compares actors
    // with session state and the roster.
    return read_field(actor, offsets::kCharacterMemberId, member);
}

// The game looks the object up by name alone, so the result counts only if it is live and derives
// from the class belonging to the role; an additive's name requested as a definition gives 0. The
// liveness test comes first because derives_from reads through the object's class pointer.
std::uintptr_t SessionEquipmentGame::find_item_object(std::string_view name, ItemObjectRole role) {
    const GameImage& image = session_.start.image;
    // Widens each byte to one UTF-16 unit, which gives the right name for ASCII text only.
    std::u16string wide(name.begin(), name.end());
    std::uintptr_t object = 0;
    if (!call_if_known<sig::FindObjectByName>(image, F::find_object_by_name, object,
                                              static_cast<const char16_t*>(wide.c_str())) ||
        object == 0 || !is_live_uobject(image, object)) {
        return 0;
    }
    const std::uintptr_t item_class =
        find_class(image, role == ItemObjectRole::definition ? layout::kItemDefinitionClass
                                                             : layout::kItemAdditiveDefinitionClass);
    return item_class != 0 && derives_from(object, item_class) ? object : 0;
}

std::vector<std::uintptr_t> SessionEquipmentGame::world_actors() { return native::world_actors(session_.tick.world); }

// Puts the local character first and then adds the roster's. Duplicates are not removed, so the
// local character appears twice if the roster leads to it as well.
std::vector<std::uintptr_t> SessionEquipmentGame::clan_characters() {
    std::vector<std::uintptr_t> characters;
    if (session_.presentation.local_character != 0) characters.push_back(session_.presentation.local_character);
    for (const RosterMember& member : read_clan_roster(session_.start.clan)) {
        std::uintptr_t character = 0;
        if (member.usable && session_.game.member_character(session_.start.clan, member.id, character) &&
            character != 0) {
            characters.push_back(character);
        }
    }
    return characters;
}

bool SessionEquipmentGame::derive_additive(std::uintptr_t definition, std::uintptr_t additive_definition,
                                           std::uintptr_t& additive) {
    return call_if_known<sig::DeriveAdditive>(session_.start.image, F::derive_additive, additive, definition,
                                              additive_definition);
}

bool SessionEquipmentGame::unequip(std::uintptr_t component, int slot, bool flag) {
    // The one flag fills two of the game function's arguments.
    return call_if_known<sig::UnequipSlot>(session_.start.image, F::unequip_slot, component,
                                           static_cast<std::int32_t>(slot), flag, flag, kUnequipLast);
}

// Builds the spawn record by hand, without the game's item data initialiser. The two definition
// pointers are needed twice, once in the spawn record itself and once in the item data nested
// inside it, and both copies must agree.
bool SessionEquipmentGame::reload_slot(std::uintptr_t component, int slot, const SpawnParameters& parameters) {
    struct alignas(8) Spawn {
        std::array<std::uint8_t, offsets::kSpawnParametersSize> bytes{};
    } spawn;
    ItemDataRecord data;
    data.put(offsets::kItemDataDefinition, parameters.definition);
    data.put(offsets::kItemDataAdditiveDefinition, parameters.additive_definition);
    put_values(data, parameters);
    std::memcpy(spawn.bytes.data() + offsets::kSpawnDefinition, &parameters.definition, sizeof parameters.definition);
    std::memcpy(spawn.bytes.data() + offsets::kSpawnAdditiveDefinition, &parameters.additive_definition,
                sizeof parameters.additive_definition);
    // Copied last, once the nested record is complete; kSpawnItemData plus kItemDataSize must fit
    // within kSpawnParametersSize.
    std::memcpy(spawn.bytes.data() + offsets::kSpawnItemData, data.bytes.data(), data.bytes.size());
    return call_if_known<sig::ReloadSlot>(session_.start.image, F::reload_slot, component,
                                          static_cast<std::int32_t>(slot),
                                          static_cast<const std::uint8_t*>(spawn.bytes.data()));
}

bool SessionEquipmentGame::equip(std::uintptr_t component, std::uintptr_t item, int slot) {
    return call_if_known<sig::EquipItem>(session_.start.image, F::equip_item, component, item,
                                         static_cast<std::int32_t>(slot), kEquipMode, kEquipFlag);
}

// Reads the item's current record, changes part of it and applies the whole. Filling it first
// matters: fields that put_values does not cover would otherwise be overwritten with initial
// values. The definitions in parameters are not used here.
bool SessionEquipmentGame::apply_item_data(std::uintptr_t item, const SpawnParameters& parameters) {
    const GameImage& image = session_.start.image;
    ItemDataRecord record;
    if (!call_if_known<sig::InitItemData>(image, F::init_item_data, record.bytes.data()) ||
        !call_if_known<sig::FillItemData>(image, F::fill_item_data, record.bytes.data(), item)) {
        return false;
    }
    put_values(record, parameters);
    return call_if_known<sig::ApplyItemData>(image, F::apply_item_data, item,
                                             static_cast<const std::uint8_t*>(record.bytes.data()));
}

bool SessionEquipmentGame::place_additive(std::uintptr_t component, int slot, std::uintptr_t additive) {
    // Holds the game's own answer; success needs both a completed call and a true answer.
    bool done = false;
    return call_if_known<sig::AttachAdditive>(session_.start.image, F::attach_additive, done, session_.tick.world,
                                              additive, component, static_cast<std::int32_t>(slot)) &&
           done;
}

// Lists the usable members whose life stage can be read, whatever that stage is; no selection by
// life_stage takes place here. An entry without a process throws, even if it is not usable.
std::vector<ClanChild> SessionEquipmentGame::clan_children() {
    std::vector<ClanChild> children;
    for (const RosterMember& member : read_clan_roster(session_.start.clan)) {
        if (member.process == 0) throw std::runtime_error(std::string(kLiveMemberProcessRequired));
        ClanChild child;
        child.member = member.id;
        child.process = member.process;
        if (!member.usable || !read_field(member.process, offsets::kProcessLifeStage, child.life_stage)) continue;
        // The result is not tested, so a member stays in the list even when the lookup finds no
        // character.
        session_.game.member_character(session_.start.clan, member.id, child.character);
        children.push_back(child);
    }
    return children;
}

bool SessionEquipmentGame::carry_record(std::uintptr_t process, CarryRecord& record) {
    // The carrier may already have been written when the socket read fails, so the record counts
    // only if the result is true.
    return read_field(process, offsets::kProcessCarrier, record.carrier) &&
           read_field(process, offsets::kProcessCarrySocket, record.socket);
}

bool SessionEquipmentGame::drop_child(std::uintptr_t child_character) {
    return call_if_known<sig::DropCarriedChild>(session_.start.image, F::drop_carried_child, child_character,
                                                kDropArgument, kDropArgument);
}

// Builds a carry event with the clan as the construction argument, names both characters in it and
// lets the child's character process it. A true result means that every call went through.
bool SessionEquipmentGame::submit_carry(std::uintptr_t carrier_character, std::uintptr_t child_character) {
    const GameImage& image = session_.start.image;
    const std::uintptr_t event_class = find_class(image, layout::kCarryBabyEventClass);
    std::uintptr_t event = 0;
    if (event_class == 0 ||
        !call_if_known<sig::ConstructObject>(image, F::construct_object, event, event_class, session_.start.clan,
                                             std::uint64_t{0}, std::uint32_t{0}, std::uint32_t{0}, std::uintptr_t{0},
                                             false, static_cast<void*>(nullptr), false) ||
        event == 0) {
        return false;
    }
    // Both references must be set before the event is processed. They are weak references, so the
    // game's setter writes them instead of a plain pointer store.
    return call_if_known<sig::SetWeakReference>(image, F::set_weak_reference, event + offsets::kCarryEventCarrier,
                                                carrier_character) &&
           call_if_known<sig::SetWeakReference>(image, F::set_weak_reference, event + offsets::kCarryEventChild,
                                                child_character) &&
           call_if_known<sig::ProcessCharacterEvent>(image, F::process_character_event, child_character, event);
}

// Moves a carried child between sockets, for example from 0 to 1: empty slot 0, record socket 1 in
// the child's process, attach the child there, then equip it in slot 1. The chain stops at the
// first step that fails, and the steps before it stay in effect.
bool SessionEquipmentGame::move_child_socket(std::uintptr_t component, const ClanChild& child, int from, int to) {
    const GameImage& image = session_.start.image;
    // Narrowed because the guarded write below stores exactly one byte in the process.
    const std::uint8_t socket = static_cast<std::uint8_t>(to);
    return unequip(component, from, false) &&
           platform::guarded_write(child.process + offsets::kProcessCarrySocket, &socket, sizeof socket) &&
           call_if_known<sig::AttachCarriedChild>(image, F::attach_carried_child, component, child.character,
                                                  static_cast<std::int32_t>(to)) &&
           equip(component, child.character, to);
}

bool SessionEquipmentGame::destroy_item_actor(std::uintptr_t actor) {
    const GameImage& image = session_.start.image;
    std::uintptr_t registry = 0;
    bool listed = false;
    // Without a known registry field or a readable registry pointer the actor is not destroyed at
    // all.
    if (!field_offset_known(layout::StandInField::second_object_registry) ||
        !platform::guarded_read_value(image.address(layout::kSecondObjectRegistryRva), registry)) {
        return false;
    }
    // Removal comes before destruction, so that the registry does not keep a pointer to a
    // destroyed actor. A registry pointer of 0 skips this step. Only a failed call stops the
    // method; listed is not consulted, so an actor the registry did not hold is destroyed too.
    if (registry != 0 &&
        !call_if_known<sig::SecondRegistryRemove>(image, F::second_registry_remove, listed, registry, actor)) {
        return false;
    }
    bool destroyed = false;
    return call_if_known<sig::DestroyActor>(image, F::destroy_actor, destroyed, session_.tick.world, actor, false,
                                            true) &&
           destroyed;
}

}  // namespace tirramund::native
