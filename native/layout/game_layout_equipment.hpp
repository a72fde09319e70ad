#pragma once
// Equipment, items and carried children of build 5495393 as the module reads and calls them: the
// equipment component's per-slot additive records, the item data record, the spawn parameters, the
// carry record of a member process object and the carry event; then the signatures of the game
// functions that work on them. The documented values are the build's; the spawn parameters' layout,
// the item class names and every function added for equipment are the stand-in's, still to be taken
// from the real build (marked so in game_layout.hpp).

#include <cstddef>
#include <cstdint>

#include "native/layout/game_layout_clan.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native::layout {

namespace offsets {

// Equipment component: hand slots 0..2, carrying slots 3 (back) and 4 (front); per slot a 168-byte
// record whose first field is the slot's additive object.
inline constexpr std::size_t kEquipmentSlotAdditives = 224;
inline constexpr std::size_t kEquipmentSlotAdditiveStride = 168;

// Item data record.
inline constexpr std::size_t kItemDataSize = 168;
inline constexpr std::size_t kItemDataDefinition = 0;            // pointer
inline constexpr std::size_t kItemDataFraction = 8;              // f32
inline constexpr std::size_t kItemDataByte = 88;                 // u8
inline constexpr std::size_t kItemDataIntegers = 92;             // five i32 (92..111)
inline constexpr std::size_t kItemDataValue = 112;               // f32
inline constexpr std::size_t kItemDataAdditiveDefinition = 120;  // pointer

// Spawn parameters (stand-in layout): the definition, the additive definition, then an item data record.
inline constexpr std::size_t kSpawnDefinition = 0;
inline constexpr std::size_t kSpawnAdditiveDefinition = 8;
inline constexpr std::size_t kSpawnItemData = 16;
inline constexpr std::size_t kSpawnParametersSize = kSpawnItemData + kItemDataSize;

// Member process object: who carries the member, and in which socket.
inline constexpr std::size_t kProcessCarrier = 176;      // u32 member ID, 0 when nobody carries it
inline constexpr std::size_t kProcessCarrySocket = 180;  // u8

// Carry event: weak references to the carrier and the child.
inline constexpr std::size_t kCarryEventCarrier = 40;
inline constexpr std::size_t kCarryEventChild = 48;

}  // namespace offsets

inline constexpr char16_t kCarryBabyEventClass[] = u"CarryBabyEvent";
// Classes a slot's definition and additive definition must be objects of (stand-in names).
inline constexpr char16_t kItemDefinitionClass[] = u"ItemDefinition";
inline constexpr char16_t kItemAdditiveDefinitionClass[] = u"ItemAdditiveDefinition";

namespace signatures {
using platform::GameFunction;
using Object = std::uintptr_t;
// (component, item, slot, 1, 0).
using EquipItem = GameFunction<void, Object, Object, std::int32_t, std::uint8_t, std::uint8_t>;
// (component, slot, flag, flag, 1).
using UnequipSlot = GameFunction<void, Object, std::int32_t, bool, bool, std::uint8_t>;
// (component, slot, spawn parameters).
using ReloadSlot = GameFunction<void, Object, std::int32_t, const std::uint8_t*>;
// (item, item data).
using ApplyItemData = GameFunction<void, Object, const std::uint8_t*>;
// (item data); (item data, item).
using InitItemData = GameFunction<void, std::uint8_t*>;
using FillItemData = GameFunction<void, std::uint8_t*, Object>;
// (name) -> object, or 0.
using FindObjectByName = GameFunction<Object, const char16_t*>;
// (character, event).
using ProcessCharacterEvent = GameFunction<void, Object, Object>;
// (world, actor, net force, should modify level) -> destroyed.
using DestroyActor = GameFunction<bool, Object, Object, bool, bool>;
// (child character, 1, 1).
using DropCarriedChild = GameFunction<void, Object, std::uint8_t, std::uint8_t>;
// (definition, additive definition) -> additive, or 0.
using DeriveAdditive = GameFunction<Object, Object, Object>;
// (world, additive or 0 to remove, component, slot) -> done.
using AttachAdditive = GameFunction<bool, Object, Object, Object, std::int32_t>;
// (component, actor, socket): detaches the actor and attaches it to the carrying socket.
using AttachCarriedChild = GameFunction<void, Object, Object, std::int32_t>;
// (registry, object) -> whether it was listed.
using SecondRegistryRemove = GameFunction<bool, Object, Object>;
// (address of a weak reference, object or 0): makes the reference name the object.
using SetWeakReference = GameFunction<void, std::uintptr_t, Object>;
}  // namespace signatures

}  // namespace tirramund::native::layout
