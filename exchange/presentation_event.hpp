#pragma once
// TRG3 presentation event: one discrete gameplay fact about a player (equipment, sound,
// consumed item, recruitment, combat).
//
// Layout (little-endian, unaligned): "TRG3", sequence u64, member u32, kind u8, then the
// body of the kind. Texts are a u16 length and that many printable ASCII bytes (32..126).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "exchange/byte_io.hpp"

namespace tirramund::exchange {

inline constexpr std::size_t kPresentationHeaderBytes = 17;
inline constexpr std::size_t kPresentationMaxBytes = 8192;

enum class PresentationKind : std::uint8_t {
    equipment_snapshot = 1,
    sound_cue = 2,
    agreed_equipment = 3,
    item_consumed = 4,
    recruitment_report = 5,
    recruitment_confirmation = 6,
    combat_event = 7,
};

inline constexpr std::size_t kEquipmentSlots = 3;
inline constexpr std::size_t kItemKeyMaxBytes = 128;
inline constexpr std::size_t kItemDefinitionMaxBytes = 128;
inline constexpr std::size_t kItemPathMaxBytes = 1024;
inline constexpr std::size_t kAdditiveDefinitionMaxBytes = 128;
inline constexpr float kSlotLocationMaxMagnitude = 1e8f;
inline constexpr float kItemFractionMax = 1.01f;
inline constexpr float kItemValueMax = 100000.0f;
inline constexpr std::uint8_t kItemByteMax = 16;
inline constexpr std::int32_t kItemIntegerMin = -1;

inline constexpr std::size_t kSoundNameMaxBytes = 255;

inline constexpr std::uint8_t kLifeStageMax = 3;
inline constexpr std::uint8_t kSecondDemographicMax = 2;
inline constexpr std::uint8_t kThirdDemographicMax = 16;

inline constexpr std::uint8_t kCombatPhaseMax = 4;
inline constexpr std::uint8_t kCombatResultLimit = 9;   // result and outcome are below this
inline constexpr float kCombatHealthMax = 100000.0f;
inline constexpr float kCombatNoHealth = -1.0f;         // the health of phases other than 2 and 4
inline constexpr std::size_t kAnimalMaxBytes = 512;
inline constexpr float kPlacementMagnitudeLimit = 1e8f; // placement values are below this

struct EquipmentSlot {
    std::string item_key;             // world object key, at most 128; empty for an empty hand
    std::string item_definition;      // at most 128; empty exactly when item_key is empty
    std::string item_path;            // at most 1024
    std::string additive_definition;  // at most 128
    std::array<float, 3> holder_location{};    // finite, magnitude at most 1e8
    std::array<float, 3> reserved_location{};  // finite, magnitude at most 1e8
    float item_fraction = 0;          // finite, 0 to 1.01
    float item_value = 0;             // finite, 0 to 100000
    std::uint8_t item_byte = 0;       // at most 16
    std::array<std::int32_t, 5> item_integers{};  // each at least -1

    bool operator==(const EquipmentSlot&) const = default;
};

// Kinds 1, 3 and 4 (kind 4 carries only slot 0).
struct EquipmentState {
    std::array<EquipmentSlot, kEquipmentSlots> slots;
    std::uint32_t child_on_back = 0;   // 0 = none; never the event's member
    std::uint32_t child_in_front = 0;  // 0 = none; never the event's member or child on back

    bool operator==(const EquipmentState&) const = default;
};

// Kinds 5 and 6.
struct Recruitment {
    std::uint32_t recruit = 0;      // nonzero
    std::uint32_t group_value = 0;
    std::uint32_t player = 0;       // nonzero, not the recruit
    std::uint8_t life_stage = 0;    // at most 3
    std::uint8_t second_demographic = 0;  // at most 2
    std::uint8_t third_demographic = 0;   // at most 16

    bool operator==(const Recruitment&) const = default;
};

// Kind 7.
struct CombatEvent {
    std::uint32_t target = 0;    // nonzero
    std::uint8_t phase = 0;      // at most 4
    std::uint8_t result = 0;     // below 9
    std::uint8_t outcome = 0;    // below 9
    float health = kCombatNoHealth;  // phases 2 and 4: 0 to 100000; other phases exactly -1
    std::string animal;          // 1 to 512 bytes
    std::array<float, 6> placement{};  // each finite, magnitude below 1e8

    bool operator==(const CombatEvent&) const = default;
};

// One event. Only the part that belongs to the kind is encoded; the others stay default.
struct PresentationEvent {
    std::uint64_t sequence = 0;  // nonzero
    std::uint32_t member = 0;    // nonzero: the sender's character
    PresentationKind kind = PresentationKind::equipment_snapshot;
    EquipmentState equipment;    // kinds 1, 3, 4
    std::string sound_name;      // kind 2: 1 to 255 bytes
    Recruitment recruitment;     // kinds 5, 6
    CombatEvent combat;          // kind 7

    bool operator==(const PresentationEvent&) const = default;
};

bool presentation_kind_is_known(std::uint8_t kind);

// Combat phases that state an animal's health: phase 4 gives it, phase 1 with outcome 6 says the
// animal died.
inline constexpr std::uint8_t kCombatPhaseAnimalHealth = 4;
inline constexpr std::uint8_t kCombatPhaseOutcome = 1;
inline constexpr std::uint8_t kCombatOutcomeAnimalDied = 6;

// A combat event that states an animal's health (the animal state tables keep these).
bool is_animal_state(const PresentationEvent& event);

// The rules one equipment slot must meet for its event to have an encoding.
bool equipment_slot_is_valid(const EquipmentSlot& slot);

// Empty bytes when the sequence or member is 0 or any rule of the kind fails.
Bytes encode_presentation_event(const PresentationEvent& event);

// Nothing for any broken rule, including bytes left after the last field; never reads
// past the buffer.
std::optional<PresentationEvent> decode_presentation_event(std::span<const std::uint8_t> bytes);

}  // namespace tirramund::exchange
