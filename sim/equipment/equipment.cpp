/*
 * Keeps the game's items, the slots they are held in and the children characters carry, and
 * supplies the game function bodies that change them. Slots live in game memory inside each
 * character's equipment component, while what is known of an item (holder, definition, data) lives
 * in a side table of the Equipment object; the bodies have to keep both in step. The constructor
 * installs the bodies and then publishes the object under its image's base, where the free
 * functions find it again through current_equipment. Methods such as pick_up, drop and carry do
 * not edit slots themselves: they call the game functions through the image. An item must leave
 * the hands before it can be destroyed.
 */
#include "sim/equipment/equipment.hpp"
#include "sim/equipment/items.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "sim/clan/clan.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/equipment.hpp"
#include "sim/engine/events.hpp"
#include "sim/engine/item_registry.hpp"
#include "sim/engine/objects.hpp"
#include "sim/engine/world.hpp"
#include "sim/image/object_names.hpp"
#include "sim/players/switch_character_event.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {

constexpr std::size_t kDefinitionObjectSize = 128;
constexpr std::size_t kRegistryEntrySize = 64;
constexpr std::size_t kCarryEventSize = 64;
// Longest name find_object_by_name accepts, in UTF-16 units without the terminator.
constexpr std::size_t kMaxNameLength = 1024;
// Written when a child is put down. 0 is also a slot number valid_slot accepts, so a carrier of 0,
// not this value, marks a child as not carried.
constexpr std::uint8_t kNoSocket = 0;

// Maps an image base to the Equipment serving it. The mutex guards the vector, not the Equipment
// objects it points to.
struct ItemsTable {
    std::mutex mutex;
    std::vector<std::pair<std::uintptr_t, Equipment*>> by_image;
};

// Created on first use and never deleted, so the table and its mutex stay usable while static
// objects are being destroyed.
ItemsTable& table() {
    static ItemsTable* const instance = new ItemsTable;
    return *instance;
}

// Set by the Equipment constructor. process_character_event ignores an event whose class differs
// from it.
std::uintptr_t carry_event_class = 0;
// Items made by place_item are listed here; those from spawn_from_definition are not.
// Equipment::destroy leaves the entry, which goes only through second_registry_remove.
std::set<std::uintptr_t>& second_registry() {
    static auto* const listed = new std::set<std::uintptr_t>;
    return *listed;
}

// Gives 0 for no character or for a reference that no longer resolves, so callers test the result
// before they compute a slot address.
std::uintptr_t component_of(std::uintptr_t character) {
    return character == 0 ? 0 : resolve_weak_reference(character + engine::character::kEquipment);
}

// Hand and carrying slots form one array of pointers: slot 2 lies 16 bytes after
// kEquipmentHandItems. The range is not checked here; callers must do so first.
std::uintptr_t slot_address(std::uintptr_t component, std::int32_t slot) {
    return component + kEquipmentHandItems + static_cast<std::size_t>(slot) * sizeof(std::uintptr_t);
}

// Accepts carrying slots as well as hand slots. attach_additive has its own, narrower check
// against kHandSlots.
bool valid_slot(std::int32_t slot) { return slot >= 0 && static_cast<std::size_t>(slot) < kEquipmentSlotCount; }

// Null for an empty slot's 0, for an object that is not a known live item, such as a carried
// child, and while no Equipment is published. Callers treat all of these as nothing to update.
HeldItemState* state_of(std::uintptr_t object) {
    Equipment* items = current_equipment();
    return items == nullptr || object == 0 ? nullptr : items->state(object);
}

// Takes the item out of whatever slot holds it.
void release_item(HeldItemState& held, std::uintptr_t item) {
    // Without a holder there is no component to search, and slot addresses computed from 0 would
    // be meaningless.
    if (held.holder == 0) return;
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(engine::equipment::kHandSlots); ++slot) {
        if (get<std::uintptr_t>(slot_address(held.holder, slot)) == item) {
            put<std::uintptr_t>(slot_address(held.holder, slot), 0);
        }
    }
    held.holder = 0;
}

// Takes only the item's own values. The definition and additive definition in the data are not
// read; reload_slot sets the additive itself.
void store_item_data(HeldItemState& held, const std::uint8_t* data) {
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    held.fraction = get<float>(address + engine::item_data::kFraction);
    held.value = get<float>(address + engine::item_data::kValue);
    held.byte = get<std::uint8_t>(address + engine::item_data::kByte);
    held.integers = get<std::array<std::int32_t, 5>>(address + engine::item_data::kIntegers);
}

// ---- game function bodies ----

void TIRRAMUND_GAME_ABI equip_item(std::uintptr_t component, std::uintptr_t item, std::int32_t slot, std::uint8_t,
                                   std::uint8_t) {
    // The item need not be known to the side table: an unknown object is still put in the slot,
    // but no holder is recorded for it.
    if (component == 0 || !valid_slot(slot) || item == 0) return;
    // The item leaves its former holder first, so it is never in the hands of two components at
    // once.
    if (HeldItemState* held = state_of(item)) {
        release_item(*held, item);
        held->holder = component;
    }
    // release_item searches hand slots of known items only. This pass also clears carrying slots
    // and handles objects that have no state.
    for (std::int32_t other = 0; other < static_cast<std::int32_t>(kEquipmentSlotCount); ++other) {
        if (get<std::uintptr_t>(slot_address(component, other)) == item)
            put<std::uintptr_t>(slot_address(component, other), 0);
    }
    // The slot is read after the clearing pass on purpose. If the item already sits in slot 1 and
    // is equipped to slot 1 again, the slot now reads 0 and the holder just recorded survives;
    // read earlier, the item would count as its own predecessor and lose its holder. A displaced
    // item loses its holder but is not moved.
    if (HeldItemState* previous = state_of(get<std::uintptr_t>(slot_address(component, slot)))) previous->holder = 0;
    put(slot_address(component, slot), item);
}

void TIRRAMUND_GAME_ABI unequip_slot(std::uintptr_t component, std::int32_t slot, bool, bool, std::uint8_t) {
    // For an empty slot the rest does nothing: state_of gives null for 0 and the function returns.
    if (component == 0 || !valid_slot(slot)) return;
    const auto item = get<std::uintptr_t>(slot_address(component, slot));
    put<std::uintptr_t>(slot_address(component, slot), 0);
    HeldItemState* held = state_of(item);
    if (held == nullptr) return;
    // Equipment::destroy refuses an item that has a holder, so this is what makes a dropped item
    // destroyable.
    held->holder = 0;
    // It falls where its holder stands.
    if (const auto owner = get<std::uintptr_t>(component + kEquipmentOwner); owner != 0) {
        place_actor(item, actor_location(owner));
    }
}

// Fills a slot with a newly spawned item rather than changing the one there. The old item is
// displaced by equip_item and stays in the world without a holder.
void TIRRAMUND_GAME_ABI reload_slot(std::uintptr_t component, std::int32_t slot, const std::uint8_t* parameters) {
    Equipment* items = current_equipment();
    if (items == nullptr || component == 0 || !valid_slot(slot) || parameters == nullptr) return;
    const auto address = reinterpret_cast<std::uintptr_t>(parameters);
    // A definition of 0 or of another class spawns nothing and yields 0. The function then returns
    // before equip_item, leaving the slot as it was.
    const std::uintptr_t item =
        items->spawn_from_definition(get<std::uintptr_t>(address + engine::spawn_parameters::kDefinition));
    HeldItemState* held = state_of(item);
    if (held == nullptr) return;
    held->additive_definition = get<std::uintptr_t>(address + engine::spawn_parameters::kAdditiveDefinition);
    // The values are stored before the item is equipped, so it is complete by the time it appears
    // in the slot.
    store_item_data(*held, parameters + engine::spawn_parameters::kItemData);
    equip_item(component, item, slot, 1, 0);
}

void TIRRAMUND_GAME_ABI apply_item_data(std::uintptr_t item, const std::uint8_t* data) {
    if (HeldItemState* held = state_of(item); held != nullptr && data != nullptr) store_item_data(*held, data);
}

void TIRRAMUND_GAME_ABI init_item_data(std::uint8_t* data) {
    if (data != nullptr) std::fill_n(data, engine::item_data::kSize, std::uint8_t{0});
}

// Leaves the buffer untouched when the item is unknown or dead, and otherwise writes just these
// six fields. A caller that needs defined bytes throughout runs init_item_data first.
void TIRRAMUND_GAME_ABI fill_item_data(std::uint8_t* data, std::uintptr_t item) {
    const HeldItemState* held = state_of(item);
    if (data == nullptr || held == nullptr) return;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    put(address + engine::item_data::kDefinition, held->definition);
    put(address + engine::item_data::kFraction, held->fraction);
    put(address + engine::item_data::kByte, held->byte);
    put(address + engine::item_data::kIntegers, held->integers);
    put(address + engine::item_data::kValue, held->value);
    put(address + engine::item_data::kAdditiveDefinition, held->additive_definition);
}

// Looks up the bare name a definition was created under, not its full path.
std::uintptr_t TIRRAMUND_GAME_ABI find_object_by_name(const char16_t* name) {
    Equipment* items = current_equipment();
    if (items == nullptr || name == nullptr) return 0;
    std::u16string wanted;
    for (std::size_t i = 0; name[i] != 0; ++i) {
        // Reached only when unit i is not the terminator: a name of 1024 units still passes, and
        // one of 1025 gives 0. It also bounds the read of an unterminated string.
        if (i >= kMaxNameLength) return 0;
        wanted.push_back(name[i]);
    }
    return items->find(wanted);
}

void TIRRAMUND_GAME_ABI drop_carried_child(std::uintptr_t child_character, std::uint8_t, std::uint8_t) {
    Equipment* items = current_equipment();
    if (items == nullptr || child_character == 0) return;
    // The carry record belongs to the member's process object, so the child is found by member ID
    // rather than through its carrier.
    const std::uintptr_t process =
        items->process_of(get<std::uint32_t>(child_character + engine::character::kMemberId));
    if (process == 0) return;
    const auto carrier = get<std::uint32_t>(process + engine::carry_record::kCarrier);
    const auto socket = get<std::uint8_t>(process + engine::carry_record::kSocket);
    if (carrier != 0 && valid_slot(socket)) {
        const std::uintptr_t component = component_of(items->character_of_member(carrier));
        // The slot is cleared only while it still holds this child; by now it may be empty or hold
        // something else, which must stay.
        if (component != 0 && get<std::uintptr_t>(slot_address(component, socket)) == child_character) {
            put<std::uintptr_t>(slot_address(component, socket), 0);
        }
    }
    // The record is reset even when the carrier has no body or the slot no longer matched.
    // Otherwise process_character_event would go on refusing the child as already carried.
    put<std::uint32_t>(process + engine::carry_record::kCarrier, 0);
    put<std::uint8_t>(process + engine::carry_record::kSocket, kNoSocket);
}

// A carry event: the carrier takes the child in front, or on the back when its front is taken.
void TIRRAMUND_GAME_ABI process_character_event(std::uintptr_t character, std::uintptr_t event) {
    Equipment* items = current_equipment();
    if (items == nullptr || character == 0 || event == 0 ||
        get<std::uintptr_t>(event + engine::object::kClass) != carry_event_class) {
        return;
    }
    const std::uintptr_t carrier = resolve_weak_reference(event + engine::carry_baby_event::kCarrier);
    const std::uintptr_t child = resolve_weak_reference(event + engine::carry_baby_event::kChild);
    const std::uintptr_t component = component_of(carrier);
    const std::uintptr_t process = items->process_of(get<std::uint32_t>(child + engine::character::kMemberId));
    // The event must be sent to the child it names, and the child must not have a carrier yet.
    // Refusing the second case keeps a child out of two carriers' slots.
    if (child != character || component == 0 || process == 0 ||
        get<std::uint32_t>(process + engine::carry_record::kCarrier) != 0) {
        return;
    }
    const std::int32_t socket = get<std::uintptr_t>(slot_address(component, engine::equipment::kFrontSlot)) == 0
                                    ? engine::equipment::kFrontSlot
                                    : engine::equipment::kBackSlot;
    // True only when front and back are both taken; nothing has been written yet, so the refusal
    // changes nothing.
    if (get<std::uintptr_t>(slot_address(component, socket)) != 0) return;
    // The slot and the record are written together, because drop_carried_child needs carrier and
    // socket to find the slot again.
    put(slot_address(component, socket), child);
    put(process + engine::carry_record::kCarrier, get<std::uint32_t>(carrier + engine::character::kMemberId));
    put(process + engine::carry_record::kSocket, static_cast<std::uint8_t>(socket));
}

// Moves the actor between slots of this one component: attaching to slot 3 what sits in slot 2
// empties slot 2. The carry record and other components are not touched.
void TIRRAMUND_GAME_ABI attach_carried_child(std::uintptr_t component, std::uintptr_t actor, std::int32_t socket) {
    if (component == 0 || actor == 0 || !valid_slot(socket)) return;
    for (std::int32_t other = 0; other < static_cast<std::int32_t>(kEquipmentSlotCount); ++other) {
        if (get<std::uintptr_t>(slot_address(component, other)) == actor)
            put<std::uintptr_t>(slot_address(component, other), 0);
    }
    put(slot_address(component, socket), actor);
}

// The world and both flags are ignored. False means the actor is not a known live item or is still
// held.
bool TIRRAMUND_GAME_ABI destroy_actor(std::uintptr_t, std::uintptr_t actor, bool, bool) {
    Equipment* items = current_equipment();
    return items != nullptr && items->destroy(actor);
}

// No new object is made: the additive definition itself stands for the derived additive.
std::uintptr_t TIRRAMUND_GAME_ABI derive_additive(std::uintptr_t definition, std::uintptr_t additive_definition) {
    return definition != 0 ? additive_definition : 0;
}

// Records the additive for the slot (0 removes it).
bool TIRRAMUND_GAME_ABI attach_additive(std::uintptr_t, std::uintptr_t additive, std::uintptr_t component,
                                        std::int32_t slot) {
    if (component == 0 || slot < 0 || static_cast<std::uint32_t>(slot) >= engine::equipment::kHandSlots) return false;
    Equipment* items = current_equipment();
    // The additive_attach setting can make the slot end up with no additive or with a different
    // one. The function still returns true, so only reading the slot back shows what was attached.
    // A removal (0) is unaffected by the setting.
    if (additive != 0 && items != nullptr && items->additive_attach() == AdditiveAttach::leaves_none) additive = 0;
    if (additive != 0 && items != nullptr && items->additive_attach() == AdditiveAttach::leaves_another) {
        additive = items->additive_definition(kStrayAdditive);
    }
    put(component + engine::equipment::slot_additive(static_cast<std::uint32_t>(slot)), additive);
    return true;
}

// True only if the object was listed, so a second removal of the same object gives false.
bool TIRRAMUND_GAME_ABI second_registry_remove(std::uintptr_t, std::uintptr_t object) {
    return second_registry().erase(object) > 0;
}

void TIRRAMUND_GAME_ABI set_weak_reference(std::uintptr_t address, std::uintptr_t object) {
    if (address != 0) put_weak_reference(address, object);
}

// (holder, slot, out item): the hand slots and the carrying slots.
void TIRRAMUND_GAME_ABI slot_item_body(std::uintptr_t holder, std::int32_t slot, std::uintptr_t* item) {
    *item = holder != 0 && valid_slot(slot) ? get<std::uintptr_t>(slot_address(holder, slot)) : 0;
}

// Widens one byte to one unit, which is right for ASCII names; definition_name narrows in the same
// way.
std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// Finds the Equipment by the base of the currently published image. The lock covers the lookup
// alone, so the Equipment must outlive the calls that use the returned pointer.
Equipment* current_equipment() {
    const GameImage* image = published_game_image();
    if (image == nullptr) return nullptr;
    ItemsTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& [base, items] : t.by_image) {
        if (base == image->base()) return items;
    }
    return nullptr;
}

Equipment::Equipment(GameImage& image, ObjectArena& objects, World& world, WorldLevels& levels, std::uintptr_t clan)
    : image_(image), objects_(objects), world_(world), levels_(levels), clan_(clan) {
    // The classes come first: definition() below stamps item_definition_class_ into every object
    // it creates.
    item_definition_class_ = register_game_class(image_, objects_, engine::kItemDefinitionClass, kDefinitionObjectSize);
    additive_definition_class_ =
        register_game_class(image_, objects_, engine::kItemAdditiveDefinitionClass, kDefinitionObjectSize);
    carry_event_class = register_game_class(image_, objects_, engine::carry_baby_event::kClassName, kCarryEventSize);
    // Gives the game a registry object to point at. Membership is kept in second_registry(), not
    // in this object.
    put(image_.base() + engine::globals::kSecondObjectRegistry, objects_.create("ObjectRegistry", 64));
    image_.set_body<GameFunctionId::equip_item>(&equip_item);
    image_.set_body<GameFunctionId::unequip_slot>(&unequip_slot);
    image_.set_body<GameFunctionId::reload_slot>(&reload_slot);
    image_.set_body<GameFunctionId::apply_item_data>(&apply_item_data);
    image_.set_body<GameFunctionId::init_item_data>(&init_item_data);
    image_.set_body<GameFunctionId::fill_item_data>(&fill_item_data);
    image_.set_body<GameFunctionId::find_object_by_name>(&find_object_by_name);
    image_.set_body<GameFunctionId::process_character_event>(&process_character_event);
    image_.set_body<GameFunctionId::destroy_actor>(&destroy_actor);
    image_.set_body<GameFunctionId::drop_carried_child>(&drop_carried_child);
    image_.set_body<GameFunctionId::derive_additive>(&derive_additive);
    image_.set_body<GameFunctionId::attach_additive>(&attach_additive);
    image_.set_body<GameFunctionId::attach_carried_child>(&attach_carried_child);
    image_.set_body<GameFunctionId::second_registry_remove>(&second_registry_remove);
    image_.set_body<GameFunctionId::set_weak_reference>(&set_weak_reference);
    image_.set_body<GameFunctionId::hand_slot_item>(&slot_item_body);
    // The game loads every definition of its stock items with the world.
    for (const char* name : engine::kStockItemDefinitions) definition(name);
    // Published last, so current_equipment never returns an Equipment whose classes or stock
    // definitions are still missing.
    ItemsTable& t = table();
    std::lock_guard lock(t.mutex);
    t.by_image.emplace_back(image_.base(), this);
}

// The installed bodies are not removed. From here on current_equipment no longer finds this
// object.
Equipment::~Equipment() {
    ItemsTable& t = table();
    std::lock_guard lock(t.mutex);
    std::erase_if(t.by_image, [this](const auto& entry) { return entry.second == this; });
}

// One object per name: a known name returns the existing object, whatever class is passed. A new
// object named Spear gets the path /Game/Items/Spear.Spear, and the part after the last dot is
// later used to recover the name.
std::uintptr_t Equipment::named_object(const std::string& name, std::uintptr_t class_object) {
    const std::u16string wide = widen(name);
    if (const auto found = named_.find(wide); found != named_.end()) return found->second;
    const std::uintptr_t object = objects_.create("ItemDefinition", kDefinitionObjectSize);
    put(object + engine::object::kClass, class_object);
    set_path_name(object, u"/Game/Items/" + wide + u"." + wide);
    named_.emplace(wide, object);
    return object;
}

std::uintptr_t Equipment::definition(const std::string& name) { return named_object(name, item_definition_class_); }

// Each additive definition is the default object of its own class, a subclass of the additive
// definition class with the same name, so the object names the definition through its class.
std::uintptr_t Equipment::additive_definition(const std::string& name) {
    // Checked before the class object is made. Otherwise a repeated call would create a second
    // class whose default object belongs to the first.
    if (const std::uintptr_t known = find(widen(name)); known != 0) return known;
    const std::uintptr_t class_object = objects_.create("Class", kClassObjectSize);
    put(class_object + engine::class_object::kSuperClass, additive_definition_class_);
    set_path_name(class_object, u"/Script/Tirramund." + widen(name));
    const std::uintptr_t object = named_object(name, class_object);
    // Links the pair in both directions: the object's class is class_object, and the class has the
    // object as its default.
    put(class_object + engine::class_object::kDefaultObject, object);
    return object;
}

// Forgets the name only. The object stays, so existing items keep their definition, while the next
// definition() call for that name creates a new object at another address.
void Equipment::unload(const std::string& name) { named_.erase(widen(name)); }

std::uintptr_t Equipment::find(const std::u16string& name) const {
    const auto found = named_.find(name);
    return found == named_.end() ? 0 : found->second;
}

std::uintptr_t Equipment::place_item(const std::string& definition_name, const std::string& name,
                                     const Vec3& location) {
    ItemSetup setup;
    setup.definition = widen(definition_name);
    setup.path = u"/Game/Maps/Island.Island:PersistentLevel." + widen(name);
    setup.location = location;
    const std::uintptr_t item = spawn_item(objects_, levels_, 0, setup);
    // Creates the item's entry in the side table. Without it state() would not know the item, and
    // it could be neither tracked in a hand nor destroyed.
    items_[item].definition = definition(definition_name);
    second_registry().insert(item);
    return item;
}

std::uintptr_t Equipment::spawn_from_definition(std::uintptr_t definition) {
    // Additive definitions are refused too, since each has a class object of its own.
    if (definition == 0 || get<std::uintptr_t>(definition + engine::object::kClass) != item_definition_class_) return 0;
    const std::u16string path = path_name(definition);
    ItemSetup setup;
    // /Game/Items/Spear.Spear gives Spear. A path without a dot is taken whole, because npos + 1
    // wraps to 0.
    setup.definition = path.substr(path.find_last_of(u'.') + 1);
    // The counter runs across all definitions and keeps paths distinct, for example
    // Spear_Spawned_1 and then Spear_Spawned_2.
    setup.path = u"/Game/Maps/Island.Island:PersistentLevel." + setup.definition + u"_Spawned_" +
                 widen(std::to_string(++spawned_));
    // Passes the world's time plus one second, so 10.0 becomes 11.0, where place_item passes 0.
    const std::uintptr_t item =
        spawn_item(objects_, levels_, get<float>(world_.address() + engine::world::kTimeSeconds) + 1.0f, setup);
    items_[item].definition = definition;
    return item;
}

// Entries are not erased when an item is destroyed, so a found entry counts only while the object
// is alive.
HeldItemState* Equipment::state(std::uintptr_t item) {
    const auto found = items_.find(item);
    return found == items_.end() || !alive(item) ? nullptr : &found->second;
}

// An item still in a hand is not destroyed: it must leave the hands first.
bool Equipment::destroy(std::uintptr_t actor) {
    HeldItemState* held = state(actor);
    if (held == nullptr || held->holder != 0) return false;
    // The actor leaves its level before the object is retired, so the level's list does not keep
    // pointing at a retired object.
    levels_.remove_actor(actor);
    objects_.retire(actor);
    return true;
}

void Equipment::pick_up(std::uintptr_t character, std::uintptr_t item, std::uint32_t slot) {
    // A character without an equipment component yields 0 here, which equip_item ignores.
    image_.call<GameFunctionId::equip_item>(component_of(character), item, static_cast<std::int32_t>(slot),
                                            std::uint8_t{1}, std::uint8_t{0});
}

void Equipment::drop(std::uintptr_t character, std::uint32_t slot) {
    image_.call<GameFunctionId::unequip_slot>(component_of(character), static_cast<std::int32_t>(slot), false, false,
                                              std::uint8_t{1});
}

void Equipment::eat(std::uintptr_t character, std::uint32_t slot) {
    // The order matters: the item is read before the drop empties the slot, and dropped before it
    // is destroyed because a held item is refused.
    const std::uintptr_t item = slot_item(character, slot);
    drop(character, slot);
    if (item != 0) image_.call<GameFunctionId::destroy_actor>(world_.address(), item, false, true);
}

// Reports no result. If the child is already carried or both carrying slots are full, the event
// changes nothing, and slot_item shows the outcome.
void Equipment::carry(std::uintptr_t character, std::uintptr_t child_character) {
    const std::uintptr_t event = objects_.create("CarryBabyEvent", kCarryEventSize);
    put(event + engine::object::kClass, carry_event_class);
    put_weak_reference(event + engine::carry_baby_event::kCarrier, character);
    put_weak_reference(event + engine::carry_baby_event::kChild, child_character);
    image_.call<GameFunctionId::process_character_event>(child_character, event);
}

void Equipment::put_down(std::uintptr_t child_character) {
    image_.call<GameFunctionId::drop_carried_child>(child_character, std::uint8_t{1}, std::uint8_t{1});
}

// Also reads the carrying slots, where the result is a child's character. 0 stands for an empty
// slot, a slot out of range or a missing component.
std::uintptr_t Equipment::slot_item(std::uintptr_t character, std::uint32_t slot) const {
    const std::uintptr_t component = component_of(character);
    return component != 0 && slot < kEquipmentSlotCount
               ? get<std::uintptr_t>(slot_address(component, static_cast<std::int32_t>(slot)))
               : 0;
}

std::string Equipment::definition_name(std::uintptr_t item) const {
    // Guards the at() below, which throws for an unknown item.
    if (!alive(item)) return {};
    const std::u16string path = path_name(items_.at(item).definition);
    const std::u16string name = path.substr(path.find_last_of(u'.') + 1);
    return std::string(name.begin(), name.end());
}

// An unknown or dead item gives 0, the same as a live item whose fraction is 0.
float Equipment::fraction(std::uintptr_t item) const { return alive(item) ? items_.at(item).fraction : 0; }

// Membership is tested first, so memory is read only at addresses that were once items. A live
// object's virtual table pointer lies inside the game image.
bool Equipment::alive(std::uintptr_t item) const {
    return items_.contains(item) && image_.contains(get<std::uintptr_t>(item + engine::object::kVirtualTable));
}

// Dead items have an empty name and so do not count towards any real definition.
std::size_t Equipment::count(const std::string& definition) const {
    return static_cast<std::size_t>(std::count_if(
        items_.begin(), items_.end(), [&](const auto& item) { return definition_name(item.first) == definition; }));
}

// Member ID 0 means no member and is answered without a search; a member absent from the clan's
// roster gives 0 as well.
std::uintptr_t Equipment::process_of(std::uint32_t member) const {
    RosterEntry entry;
    return member != 0 && find_roster_entry(clan_, member, entry) ? entry.process : 0;
}

std::uintptr_t Equipment::character_of_member(std::uint32_t member) const { return member_character(clan_, member); }

}  // namespace tirramund::sim
