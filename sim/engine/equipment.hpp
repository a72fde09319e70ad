#pragma once
// A character's equipment component (hand slots 0..2, carrying slots 3 on the back and 4 in front)
// and the 168-byte item data record the game fills for an item.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace equipment {
inline constexpr std::uint32_t kHandSlots = 3;          // slots 0, 1, 2
inline constexpr std::uint32_t kBackSlot = 3;
inline constexpr std::uint32_t kFrontSlot = 4;
// Per slot, a 168-byte record; its additive object lies at its start.
inline constexpr std::size_t kSlotAdditives = 224;
inline constexpr std::size_t kSlotAdditiveStride = 168;
constexpr std::size_t slot_additive(std::uint32_t slot) { return kSlotAdditives + kSlotAdditiveStride * slot; }
}  // namespace equipment

namespace item_data {
inline constexpr std::size_t kSize = 168;
inline constexpr std::size_t kDefinition = 0;           // item definition object*
inline constexpr std::size_t kFraction = 8;             // f32, 0..1.01
inline constexpr std::size_t kByte = 88;                // u8, at most 16
inline constexpr std::size_t kIntegers = 92;            // five i32, each at least -1 (92..111)
inline constexpr std::size_t kIntegerCount = 5;
inline constexpr std::size_t kValue = 112;              // f32, 0..100000
inline constexpr std::size_t kAdditiveDefinition = 120; // additive definition object*
}  // namespace item_data

// The game's item classes, and the carry record of a member process object.
inline constexpr char16_t kItemDefinitionClass[] = u"ItemDefinition";
inline constexpr char16_t kItemAdditiveDefinitionClass[] = u"ItemAdditiveDefinition";
namespace carry_record {
inline constexpr std::size_t kCarrier = 176;  // u32 member ID of the carrier, 0 when nobody carries it
inline constexpr std::size_t kSocket = 180;   // u8 carrying slot
}  // namespace carry_record

// Spawn parameters of reload slot (the stand-in's reading): definition*, additive definition*, then
// an item data record.
namespace spawn_parameters {
inline constexpr std::size_t kDefinition = 0;
inline constexpr std::size_t kAdditiveDefinition = 8;
inline constexpr std::size_t kItemData = 16;
}  // namespace spawn_parameters

// Item definitions the laboratory's stock items use, in stock index order.
inline constexpr const char* kStockItemDefinitions[] = {"ThinStick", "DeadBranch", "SharpStick", "Basalt",
                                                       "Coconut"};

}  // namespace tirramund::sim::engine
