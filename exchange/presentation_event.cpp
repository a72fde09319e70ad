/*
 * Encodes presentation events to bytes and decodes them again. An event is a fixed header (magic,
 * sequence, member, kind) followed by a body whose layout the kind selects. The encoder checks the
 * rules first and then writes; the decoder reads the raw fields first and then applies the same
 * rules to the filled event. write_body and read_body must therefore keep the same field order,
 * and a new kind needs a case in both, in body_is_valid and in the known range of kinds.
 */
#include "exchange/presentation_event.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tirramund::exchange {
namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'R', 'G', '3'};

// Accepts space to tilde only. Bytes above 127 fail whether char is signed (they are negative) or
// unsigned (they exceed 126).
bool printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; });
}

// The minimum decides whether empty text is allowed: slot texts pass 0, while sound and animal
// names pass 1. Lengths are in bytes.
bool text_ok(std::string_view text, std::size_t min_length, std::size_t max_length) {
    return text.size() >= min_length && text.size() <= max_length && printable(text);
}

bool finite_within(float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; }

bool magnitude_at_most(float value, float limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

// ---- field rules, shared by encoder and decoder ----

bool slot_is_valid(const EquipmentSlot& slot) {
    if (!text_ok(slot.item_key, 0, kItemKeyMaxBytes) || !text_ok(slot.item_definition, 0, kItemDefinitionMaxBytes) ||
        !text_ok(slot.item_path, 0, kItemPathMaxBytes) ||
        !text_ok(slot.additive_definition, 0, kAdditiveDefinitionMaxBytes))
        return false;
    // Key and definition come together or not at all. An empty slot has neither; the path and the
    // additive definition are not tied to them.
    if (slot.item_key.empty() != slot.item_definition.empty()) return false;
    for (float v : slot.holder_location)
        if (!magnitude_at_most(v, kSlotLocationMaxMagnitude)) return false;
    for (float v : slot.reserved_location)
        if (!magnitude_at_most(v, kSlotLocationMaxMagnitude)) return false;
    if (!finite_within(slot.item_fraction, 0.0f, kItemFractionMax)) return false;
    if (!finite_within(slot.item_value, 0.0f, kItemValueMax)) return false;
    if (slot.item_byte > kItemByteMax) return false;
    return std::all_of(slot.item_integers.begin(), slot.item_integers.end(),
                       [](std::int32_t v) { return v >= kItemIntegerMin; });
}

bool equipment_is_valid(const EquipmentState& e, std::uint32_t member, PresentationKind kind) {
    if (!std::all_of(e.slots.begin(), e.slots.end(), slot_is_valid)) return false;
    // member is nonzero by the time this runs, since both callers check it first, so a child value
    // of 0 cannot match it.
    if (e.child_on_back == member || e.child_in_front == member) return false;
    // The same child cannot be in both places, but 0 in both is allowed.
    if (e.child_on_back != 0 && e.child_on_back == e.child_in_front) return false;
    // A consumed item is described by slot 0 alone: it must hold an item, and slots 1 and 2 must
    // have none.
    if (kind == PresentationKind::item_consumed &&
        (e.slots[0].item_key.empty() || !e.slots[1].item_key.empty() || !e.slots[2].item_key.empty()))
        return false;
    return true;
}

// The recruit and the player must be two different nonzero ids. group_value has no rule, so any
// value passes.
bool recruitment_is_valid(const Recruitment& r) {
    return r.recruit != 0 && r.player != 0 && r.player != r.recruit && r.life_stage <= kLifeStageMax &&
           r.second_demographic <= kSecondDemographicMax && r.third_demographic <= kThirdDemographicMax;
}

// The phase maximum is itself allowed, while kCombatResultLimit is the first value refused for
// result and outcome.
bool combat_is_valid(const CombatEvent& c) {
    if (c.target == 0 || c.phase > kCombatPhaseMax || c.result >= kCombatResultLimit ||
        c.outcome >= kCombatResultLimit)
        return false;
    // Only phases 2 and 4 carry a health reading. Every other phase must hold exactly
    // kCombatNoHealth, so a real reading left in the field, or a NaN, makes the event invalid.
    if (c.phase == 2 || c.phase == 4) {
        if (!finite_within(c.health, 0.0f, kCombatHealthMax)) return false;
    } else if (c.health != kCombatNoHealth) {
        return false;
    }
    if (!text_ok(c.animal, 1, kAnimalMaxBytes)) return false;
    // Unlike the slot locations, a placement value equal to its limit is refused.
    return std::all_of(c.placement.begin(), c.placement.end(),
                       [](float v) { return std::isfinite(v) && std::fabs(v) < kPlacementMagnitudeLimit; });
}

bool body_is_valid(const PresentationEvent& e) {
    switch (e.kind) {
        case PresentationKind::equipment_snapshot:
        case PresentationKind::agreed_equipment:
        case PresentationKind::item_consumed:
            return equipment_is_valid(e.equipment, e.member, e.kind);
        case PresentationKind::sound_cue:
            return text_ok(e.sound_name, 1, kSoundNameMaxBytes);
        case PresentationKind::recruitment_report:
        case PresentationKind::recruitment_confirmation:
            return recruitment_is_valid(e.recruitment);
        case PresentationKind::combat_event:
            return combat_is_valid(e.combat);
    }
    // Reached only when kind holds a value outside the enumerators, which then counts as invalid.
    return false;
}

// ---- writing (rules already checked) ----

void write_slot(ByteWriter& out, const EquipmentSlot& slot) {
    out.text16(slot.item_key);
    out.text16(slot.item_definition);
    out.text16(slot.item_path);
    out.text16(slot.additive_definition);
    for (float v : slot.holder_location) out.f32(v);
    for (float v : slot.reserved_location) out.f32(v);
    out.f32(slot.item_fraction);
    out.f32(slot.item_value);
    out.u8(slot.item_byte);
    for (std::int32_t v : slot.item_integers) out.i32(v);
}

// Nothing is checked here, so it must run only after body_is_valid. For a recruitment the body is
// three 4-byte and three 1-byte fields, 15 bytes in all.
void write_body(ByteWriter& out, const PresentationEvent& e) {
    switch (e.kind) {
        case PresentationKind::equipment_snapshot:
        case PresentationKind::agreed_equipment:
        case PresentationKind::item_consumed:
            for (const EquipmentSlot& slot : e.equipment.slots) write_slot(out, slot);
            out.u32(e.equipment.child_on_back);
            out.u32(e.equipment.child_in_front);
            break;
        case PresentationKind::sound_cue:
            out.text16(e.sound_name);
            break;
        case PresentationKind::recruitment_report:
        case PresentationKind::recruitment_confirmation:
            out.u32(e.recruitment.recruit);
            out.u32(e.recruitment.group_value);
            out.u32(e.recruitment.player);
            out.u8(e.recruitment.life_stage);
            out.u8(e.recruitment.second_demographic);
            out.u8(e.recruitment.third_demographic);
            break;
        case PresentationKind::combat_event:
            out.u32(e.combat.target);
            out.u8(e.combat.phase);
            out.u8(e.combat.result);
            out.u8(e.combat.outcome);
            out.f32(e.combat.health);
            out.text16(e.combat.animal);
            for (float v : e.combat.placement) out.f32(v);
            break;
    }
}

// ---- reading: each step fails cleanly on short input ----

bool read_text(ByteReader& in, std::size_t max_length, std::string& text) {
    // A 16-bit length comes before the characters. It is compared with the field's cap and with
    // the bytes left before any are taken, so a length of 500 with 20 bytes remaining fails
    // without a read. Minimum lengths are left to body_is_valid.
    auto length = in.u16();
    if (!length || *length > max_length || *length > in.remaining()) return false;
    auto bytes = in.take(*length);
    if (!bytes) return false;
    text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return printable(text);
}

// Joins a read and its assignment into one test, so reads can be chained. The target keeps its old
// value when the read fails.
template <typename Value>
bool read_into(std::optional<Value> value, Value& target) {
    if (!value) return false;
    target = *value;
    return true;
}

bool read_slot(ByteReader& in, EquipmentSlot& slot) {
    // Operands of || and && are evaluated left to right, so the fields are consumed in the order
    // write_slot put them, and the first failure ends the chain. Reordering the operands would
    // change the format.
    if (!read_text(in, kItemKeyMaxBytes, slot.item_key) || !read_text(in, kItemDefinitionMaxBytes, slot.item_definition) ||
        !read_text(in, kItemPathMaxBytes, slot.item_path) ||
        !read_text(in, kAdditiveDefinitionMaxBytes, slot.additive_definition))
        return false;
    for (float& v : slot.holder_location)
        if (!read_into(in.f32(), v)) return false;
    for (float& v : slot.reserved_location)
        if (!read_into(in.f32(), v)) return false;
    if (!read_into(in.f32(), slot.item_fraction) || !read_into(in.f32(), slot.item_value) ||
        !read_into(in.u8(), slot.item_byte))
        return false;
    for (std::int32_t& v : slot.item_integers)
        if (!read_into(in.i32(), v)) return false;
    return true;
}

// e.kind must be set before the call, because it selects the layout. On failure e may be partly
// filled, so the caller has to discard it.
bool read_body(ByteReader& in, PresentationEvent& e) {
    switch (e.kind) {
        case PresentationKind::equipment_snapshot:
        case PresentationKind::agreed_equipment:
        case PresentationKind::item_consumed:
            for (EquipmentSlot& slot : e.equipment.slots)
                if (!read_slot(in, slot)) return false;
            return read_into(in.u32(), e.equipment.child_on_back) && read_into(in.u32(), e.equipment.child_in_front);
        case PresentationKind::sound_cue:
            return read_text(in, kSoundNameMaxBytes, e.sound_name);
        case PresentationKind::recruitment_report:
        case PresentationKind::recruitment_confirmation:
            return read_into(in.u32(), e.recruitment.recruit) && read_into(in.u32(), e.recruitment.group_value) &&
                   read_into(in.u32(), e.recruitment.player) && read_into(in.u8(), e.recruitment.life_stage) &&
                   read_into(in.u8(), e.recruitment.second_demographic) &&
                   read_into(in.u8(), e.recruitment.third_demographic);
        case PresentationKind::combat_event: {
            if (!read_into(in.u32(), e.combat.target) || !read_into(in.u8(), e.combat.phase) ||
                !read_into(in.u8(), e.combat.result) || !read_into(in.u8(), e.combat.outcome) ||
                !read_into(in.f32(), e.combat.health) || !read_text(in, kAnimalMaxBytes, e.combat.animal))
                return false;
            for (float& v : e.combat.placement)
                if (!read_into(in.f32(), v)) return false;
            return true;
        }
    }
    return false;
}

}  // namespace

// Tested on the raw byte, so the decoder can refuse a kind before casting it to the enumeration.
bool presentation_kind_is_known(std::uint8_t kind) { return kind >= 1 && kind <= 7; }

// True for an animal-health phase whatever its outcome, and for an outcome phase only when the
// outcome is that the animal died.
bool is_animal_state(const PresentationEvent& event) {
    if (event.kind != PresentationKind::combat_event) return false;
    const CombatEvent& combat = event.combat;
    return combat.phase == kCombatPhaseAnimalHealth ||
           (combat.phase == kCombatPhaseOutcome && combat.outcome == kCombatOutcomeAnimalDied);
}

// Lets other code test one slot against the very rule that encoding and decoding apply.
bool equipment_slot_is_valid(const EquipmentSlot& slot) { return slot_is_valid(slot); }

Bytes encode_presentation_event(const PresentationEvent& event) {
    // An empty result means the event was refused. It cannot be confused with an encoded event,
    // which has at least its header.
    if (event.sequence == 0 || event.member == 0) return {};
    if (!presentation_kind_is_known(static_cast<std::uint8_t>(event.kind)) || !body_is_valid(event)) return {};
    ByteWriter out;
    // The header comes to 17 bytes: 4 of magic, 8 of sequence, 4 of member and 1 of kind. A
    // recruitment event is thus 17 + 15 = 32 bytes long.
    for (std::uint8_t byte : kMagic) out.u8(byte);
    out.u64(event.sequence);
    out.u32(event.member);
    out.u8(static_cast<std::uint8_t>(event.kind));
    write_body(out, event);
    // The total depends on the text lengths, so it is measured after writing. The decoder has the
    // same cap and would refuse anything larger.
    if (out.size() > kPresentationMaxBytes) return {};
    return out.take();
}

std::optional<PresentationEvent> decode_presentation_event(std::span<const std::uint8_t> bytes) {
    // The lower bound also covers the memcmp and the unchecked dereferences below, so
    // kPresentationHeaderBytes must not fall below the size of the header fields.
    if (bytes.size() < kPresentationHeaderBytes || bytes.size() > kPresentationMaxBytes) return std::nullopt;
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    ByteReader in(bytes.subspan(sizeof kMagic));
    PresentationEvent event;
    event.sequence = *in.u64();  // the header is present: the size was checked above
    event.member = *in.u32();
    const std::uint8_t kind = *in.u8();
    if (event.sequence == 0 || event.member == 0 || !presentation_kind_is_known(kind)) return std::nullopt;
    event.kind = static_cast<PresentationKind>(kind);
    // The order matters: the body must be read in full before its rules are judged. at_end refuses
    // bytes left over after a complete body, so a valid event with one extra byte is rejected.
    if (!read_body(in, event) || !in.at_end() || !body_is_valid(event)) return std::nullopt;
    return event;
}

}  // namespace tirramund::exchange
