/*
 * Checks the binary record format of PresentationEvent in both directions. Hand-made byte strings
 * are compared with what the encoder writes and what the decoder reads back. The rule cases then
 * edit a valid event from expected() and ask both functions for the same verdict, and the last
 * tests damage golden records directly. An integer kind from 1 to 7 picks the body layout
 * throughout, so golden(), expected() and write_unchecked() have to change together.
 */
#include "exchange/presentation_event.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>

using namespace tirramund::exchange;

namespace {

void put(Bytes& b, std::initializer_list<int> values) {
    for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
}

// Builds the 17 bytes in front of the body: 4 magic, 8 sequence, 4 member, 1 kind. Integers are
// stored low byte first, and the kind lands at offset 16, which the framing test overwrites.
Bytes header(int kind) {
    Bytes b;
    put(b, {'T', 'R', 'G', '3'});
    put(b, {0x01, 0x02, 0, 0, 0, 0, 0, 0});  // sequence 0x0201
    put(b, {0x05, 0, 0, 0});                 // member 5
    put(b, {kind});
    return b;
}

// Equipment body, derived by hand: slot 0 holds "p1f"/"Spear", slots 1 and 2 are empty,
// child on back 11, no child in front.
Bytes equipment_body() {
    Bytes b;
    // Texts carry a 16-bit length, low byte first, and no terminator: 3, 0 announces the three
    // characters of p1f. An empty text is just two zero bytes.
    put(b, {3, 0, 'p', '1', 'f'});                  // item key
    put(b, {5, 0, 'S', 'p', 'e', 'a', 'r'});        // item definition
    put(b, {0, 0});                                 // item path
    put(b, {0, 0});                                 // additive definition
    // Floats are IEEE 754 single precision, low byte first: 1 is 0x3F800000, written 00 00 80 3F,
    // and -2 is 0xC0000000, written 00 00 00 C0.
    put(b, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0});  // holder 1, 0, -2
    put(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});   // reserved 0, 0, 0
    put(b, {0, 0, 0x80, 0x3F});                     // fraction 1
    put(b, {0, 0, 0x20, 0x41});                     // value 10
    put(b, {16});                                   // item byte
    put(b, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});  // -1, 0, 1, 2, 3
    // An empty slot still takes its full fixed part, 8 + 53 = 61 zero bytes. Nothing marks a slot
    // as absent, so the children sit behind three complete slot bodies.
    for (int slot = 1; slot < 3; ++slot) {
        put(b, {0, 0, 0, 0, 0, 0, 0, 0});           // four empty texts
        b.insert(b.end(), 24 + 4 + 4 + 1 + 20, 0);  // locations, fraction, value, byte, integers
    }
    put(b, {11, 0, 0, 0, 0, 0, 0, 0});              // children
    return b;
}

// Kinds 1, 3 and 4 share the equipment body, and 5 and 6 the recruitment body, so within a group
// the records differ in the kind byte alone.
Bytes golden(int kind) {
    Bytes b = header(kind);
    switch (kind) {
        case 1: case 3: case 4: {
            const Bytes body = equipment_body();
            b.insert(b.end(), body.begin(), body.end());
            break;
        }
        case 2:
            put(b, {4, 0, 'S', 't', 'e', 'p'});
            break;
        case 5: case 6:
            // Recruit 9, group value 0xAABBCCDD, player 1, then three single bytes. The group
            // value has four distinct bytes, so a wrong byte order shows. The bytes 3, 2 and 16
            // sit at their upper limits: the rule cases refuse 4, 3 and 17.
            put(b, {9, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 1, 0, 0, 0, 3, 2, 16});
            break;
        case 7:
            put(b, {5, 0, 0, 0, 2, 8, 0});                  // target 5, phase 2, result 8, outcome 0
            put(b, {0, 0, 0x48, 0x42});                     // health 50
            put(b, {4, 0, 'W', 'o', 'l', 'f'});
            put(b, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xBF});
            break;
    }
    return b;
}

PresentationEvent base(PresentationKind kind) {
    PresentationEvent e;
    e.sequence = 0x0201;
    e.member = 5;
    e.kind = kind;
    return e;
}

// Fills slot 0 alone because the same content has to be valid for kinds 1, 3 and 4, and kind 4
// refuses both an empty slot 0 and an item in slot 1.
PresentationEvent equipment(PresentationKind kind) {
    PresentationEvent e = base(kind);
    EquipmentSlot& slot = e.equipment.slots[0];
    slot.item_key = "p1f";
    slot.item_definition = "Spear";
    slot.holder_location = {1, 0, -2};
    slot.item_fraction = 1;
    slot.item_value = 10;
    slot.item_byte = 16;
    slot.item_integers = {-1, 0, 1, 2, 3};
    e.equipment.child_on_back = 11;
    return e;
}

// Gives the event that golden() of the same kind must decode to. It is built anew on each call, so
// a rule case can edit its copy freely.
PresentationEvent expected(int kind) {
    const auto k = static_cast<PresentationKind>(kind);
    switch (kind) {
        case 2: {
            PresentationEvent e = base(k);
            e.sound_name = "Step";
            return e;
        }
        case 5: case 6: {
            PresentationEvent e = base(k);
            e.recruitment = Recruitment{9, 0xAABBCCDD, 1, 3, 2, 16};
            return e;
        }
        case 7: {
            PresentationEvent e = base(k);
            e.combat = CombatEvent{5, 2, 8, 0, 50.0f, "Wolf", {1, 0, 0, 0, 0, -1}};
            return e;
        }
        default:
            return equipment(k);
    }
}

// Writes the layout without checking any rule, to show the decoder refuses what the
// encoder refuses.
Bytes write_unchecked(const PresentationEvent& e) {
    ByteWriter w;
    // Iterating a string_view yields the four magic characters; iterating the literal itself would
    // also write its terminating zero and shift the fields after it.
    for (char c : std::string_view("TRG3")) w.u8(static_cast<std::uint8_t>(c));
    w.u64(e.sequence);
    w.u32(e.member);
    w.u8(static_cast<std::uint8_t>(e.kind));
    switch (static_cast<int>(e.kind)) {
        case 1: case 3: case 4:
            // The format has no field tags, so order is the only thing that identifies a value. A
            // line moved here would be decoded as its neighbour.
            for (const EquipmentSlot& s : e.equipment.slots) {
                w.text16(s.item_key);
                w.text16(s.item_definition);
                w.text16(s.item_path);
                w.text16(s.additive_definition);
                for (float v : s.holder_location) w.f32(v);
                for (float v : s.reserved_location) w.f32(v);
                w.f32(s.item_fraction);
                w.f32(s.item_value);
                w.u8(s.item_byte);
                for (std::int32_t v : s.item_integers) w.i32(v);
            }
            w.u32(e.equipment.child_on_back);
            w.u32(e.equipment.child_in_front);
            break;
        case 2:
            w.text16(e.sound_name);
            break;
        case 5: case 6:
            w.u32(e.recruitment.recruit);
            w.u32(e.recruitment.group_value);
            w.u32(e.recruitment.player);
            w.u8(e.recruitment.life_stage);
            w.u8(e.recruitment.second_demographic);
            w.u8(e.recruitment.third_demographic);
            break;
        case 7:
            w.u32(e.combat.target);
            w.u8(e.combat.phase);
            w.u8(e.combat.result);
            w.u8(e.combat.outcome);
            w.f32(e.combat.health);
            w.text16(e.combat.animal);
            for (float v : e.combat.placement) w.f32(v);
            break;
    }
    return w.take();
}

}  // namespace

class PresentationGolden : public ::testing::TestWithParam<int> {};

// Fixed bytes catch a mistake that encoder and decoder share, which a plain round trip would let
// through. ASSERT_TRUE has to come before the dereference because it ends the test when the
// optional is empty.
TEST_P(PresentationGolden, EncodesToAndDecodesFromTheHandDerivedBytes) {
    const int kind = GetParam();
    EXPECT_EQ(encode_presentation_event(expected(kind)), golden(kind));
    auto decoded = decode_presentation_event(golden(kind));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, expected(kind));
}

// Range leaves out its end value, so this runs kinds 1 to 7.
INSTANTIATE_TEST_SUITE_P(Kinds, PresentationGolden, ::testing::Range(1, 8));

// Checks the hand-written bytes by arithmetic. Slot 0 is 61 fixed bytes plus the 8 characters of
// p1f and Spear, which brings an equipment record to 216. Sound is 17 + 2 + 4 = 23, recruitment 17
// + 12 + 3 = 32, combat 17 + 7 + 4 + 6 + 24 = 58.
TEST(PresentationEvent, GoldenLengthsFollowTheLayout) {
    EXPECT_EQ(golden(1).size(), 17u + (61 + 8) + 61 + 61 + 8);
    EXPECT_EQ(golden(2).size(), 23u);
    EXPECT_EQ(golden(5).size(), 32u);
    EXPECT_EQ(golden(7).size(), 58u);
}

struct RuleCase {
    const char* name;
    int kind;
    std::function<void(PresentationEvent&)> change;
    bool encodes;
    // Its name, not its bytes, in test names and failure messages.
    friend void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }
};

class PresentationRule : public ::testing::TestWithParam<RuleCase> {};

// The encoder reports a refusal as empty bytes, the decoder as an empty optional. A refused event
// therefore has no encoded form to decode, and write_unchecked() supplies one. For an accepted
// event both writers must produce identical bytes.
TEST_P(PresentationRule, EncoderAndDecoderAgree) {
    PresentationEvent e = expected(GetParam().kind);
    GetParam().change(e);
    const Bytes encoded = encode_presentation_event(e);
    EXPECT_EQ(!encoded.empty(), GetParam().encodes);
    const auto decoded = decode_presentation_event(write_unchecked(e));
    EXPECT_EQ(decoded.has_value(), GetParam().encodes);
    if (decoded) {
        EXPECT_EQ(*decoded, e);
        EXPECT_EQ(encoded, write_unchecked(e));
    }
}

// NaN needs its own cases because it fails every ordered comparison: a check of the form "below
// the minimum or above the maximum" would let it pass.
const float kNan = std::numeric_limits<float>::quiet_NaN();

// Several limits come as a pair, the last value accepted and the first refused, such as 128 and
// 129 characters. Near 1e8 neighbouring floats are 8 apart: a location may equal 1e8 in size,
// while a placement has to stay below it, so -99999992 is the closest that passes. 100000.01f is
// stored as 100000.0078125, the next float above 100000. The child cases depend on member 5 and
// child_on_back 11 from expected(), and player_is_recruit on recruit 9.
INSTANTIATE_TEST_SUITE_P(
    Fields, PresentationRule,
    ::testing::Values(
        RuleCase{"sequence_zero", 2, [](auto& e) { e.sequence = 0; }, false},
        RuleCase{"member_zero", 2, [](auto& e) { e.member = 0; }, false},
        RuleCase{"item_key_128", 1, [](auto& e) { e.equipment.slots[0].item_key = std::string(128, 'k'); }, true},
        RuleCase{"item_key_129", 1, [](auto& e) { e.equipment.slots[0].item_key = std::string(129, 'k'); }, false},
        RuleCase{"item_path_1024", 1, [](auto& e) { e.equipment.slots[2].item_path = std::string(1024, '/'); }, true},
        RuleCase{"item_path_1025", 1, [](auto& e) { e.equipment.slots[2].item_path = std::string(1025, '/'); }, false},
        RuleCase{"additive_129", 3, [](auto& e) { e.equipment.slots[1].additive_definition = std::string(129, 'a'); }, false},
        RuleCase{"tab_in_definition", 1, [](auto& e) { e.equipment.slots[0].item_definition = "Spe\tar"; }, false},
        RuleCase{"tab_in_sound", 2, [](auto& e) { e.sound_name = "St\tep"; }, false},
        RuleCase{"byte_127_in_animal", 7, [](auto& e) { e.combat.animal = "Wolf\x7F"; }, false},
        RuleCase{"tilde_and_space_ok", 2, [](auto& e) { e.sound_name = " ~"; }, true},
        RuleCase{"definition_without_key", 1, [](auto& e) { e.equipment.slots[1].item_definition = "Rock"; }, false},
        RuleCase{"key_without_definition", 1, [](auto& e) { e.equipment.slots[0].item_definition.clear(); }, false},
        RuleCase{"location_1e8", 1, [](auto& e) { e.equipment.slots[0].reserved_location[1] = -1e8f; }, true},
        RuleCase{"location_past", 1, [](auto& e) { e.equipment.slots[0].reserved_location[1] = 1.0001e8f; }, false},
        RuleCase{"location_nan", 1, [](auto& e) { e.equipment.slots[1].holder_location[0] = kNan; }, false},
        RuleCase{"fraction_1_01", 1, [](auto& e) { e.equipment.slots[0].item_fraction = 1.01f; }, true},
        RuleCase{"fraction_past", 1, [](auto& e) { e.equipment.slots[0].item_fraction = 1.0101f; }, false},
        RuleCase{"fraction_negative", 1, [](auto& e) { e.equipment.slots[0].item_fraction = -0.001f; }, false},
        RuleCase{"value_past", 1, [](auto& e) { e.equipment.slots[0].item_value = 100000.01f; }, false},
        RuleCase{"item_byte_17", 1, [](auto& e) { e.equipment.slots[0].item_byte = 17; }, false},
        RuleCase{"integer_minus_2", 1, [](auto& e) { e.equipment.slots[2].item_integers[4] = -2; }, false},
        RuleCase{"child_in_front_is_member", 1, [](auto& e) { e.equipment.child_in_front = 5; }, false},
        RuleCase{"child_on_back_is_member", 3, [](auto& e) { e.equipment.child_on_back = 5; }, false},
        RuleCase{"same_child_twice", 1, [](auto& e) { e.equipment.child_in_front = 11; }, false},
        RuleCase{"two_different_children", 1, [](auto& e) { e.equipment.child_in_front = 12; }, true},
        RuleCase{"kind4_item_in_slot1", 4, [](auto& e) { e.equipment.slots[1].item_key = "p2";
                                                          e.equipment.slots[1].item_definition = "Rock"; }, false},
        RuleCase{"kind4_empty_slot0", 4, [](auto& e) { e.equipment.slots[0].item_key.clear();
                                                        e.equipment.slots[0].item_definition.clear(); }, false},
        RuleCase{"kind1_empty_hands", 1, [](auto& e) { e.equipment.slots[0] = EquipmentSlot{}; }, true},
        RuleCase{"sound_empty", 2, [](auto& e) { e.sound_name.clear(); }, false},
        RuleCase{"sound_255", 2, [](auto& e) { e.sound_name = std::string(255, 's'); }, true},
        RuleCase{"sound_256", 2, [](auto& e) { e.sound_name = std::string(256, 's'); }, false},
        RuleCase{"recruit_zero", 5, [](auto& e) { e.recruitment.recruit = 0; }, false},
        RuleCase{"player_zero", 6, [](auto& e) { e.recruitment.player = 0; }, false},
        RuleCase{"player_is_recruit", 5, [](auto& e) { e.recruitment.player = 9; }, false},
        RuleCase{"life_stage_4", 5, [](auto& e) { e.recruitment.life_stage = 4; }, false},
        RuleCase{"second_byte_3", 6, [](auto& e) { e.recruitment.second_demographic = 3; }, false},
        RuleCase{"third_byte_17", 5, [](auto& e) { e.recruitment.third_demographic = 17; }, false},
        RuleCase{"target_zero", 7, [](auto& e) { e.combat.target = 0; }, false},
        RuleCase{"phase_5", 7, [](auto& e) { e.combat.phase = 5; }, false},
        RuleCase{"result_9", 7, [](auto& e) { e.combat.result = 9; }, false},
        RuleCase{"outcome_9", 7, [](auto& e) { e.combat.outcome = 9; }, false},
        RuleCase{"phase1_health_0", 7, [](auto& e) { e.combat.phase = 1; e.combat.health = 0; }, false},
        RuleCase{"phase1_health_minus_1", 7, [](auto& e) { e.combat.phase = 1; e.combat.health = -1; }, true},
        RuleCase{"phase2_health_minus_1", 7, [](auto& e) { e.combat.health = -1; }, false},
        RuleCase{"phase4_health_max", 7, [](auto& e) { e.combat.phase = 4; e.combat.health = 100000; }, true},
        RuleCase{"phase4_health_nan", 7, [](auto& e) { e.combat.phase = 4; e.combat.health = kNan; }, false},
        RuleCase{"animal_512", 7, [](auto& e) { e.combat.animal = std::string(512, 'w'); }, true},
        RuleCase{"animal_513", 7, [](auto& e) { e.combat.animal = std::string(513, 'w'); }, false},
        RuleCase{"animal_empty", 7, [](auto& e) { e.combat.animal.clear(); }, false},
        RuleCase{"placement_1e8", 7, [](auto& e) { e.combat.placement[5] = 1e8f; }, false},
        RuleCase{"placement_below", 7, [](auto& e) { e.combat.placement[5] = -99999992.0f; }, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(PresentationEvent, DecoderRefusesFramingFaults) {
    for (int kind = 1; kind <= 7; ++kind) {
        Bytes trailing = golden(kind);
        trailing.push_back(0);
        EXPECT_FALSE(decode_presentation_event(trailing)) << kind;
        const Bytes exact = golden(kind);
        // Cuts the record at each shorter length, zero included, so kind 7 is tried with 0 to 57
        // bytes and the end falls inside each field in turn.
        for (std::size_t length = 0; length < exact.size(); ++length)
            EXPECT_FALSE(decode_presentation_event(std::span(exact).first(length))) << kind << " " << length;
    }
    // Tries both neighbours of the range 1 to 7 and the largest byte. The sound body stays intact,
    // so the kind is the one thing wrong with the record.
    for (int kind : {0, 8, 255}) {
        Bytes bytes = golden(2);
        bytes[16] = static_cast<std::uint8_t>(kind);
        EXPECT_FALSE(decode_presentation_event(bytes)) << kind;
    }
    Bytes magic = golden(2);
    magic[3] = '2';
    EXPECT_FALSE(decode_presentation_event(magic));
    // Offset 17 is the first byte after the header, here the low byte of the text length. It goes
    // from 4 to 5 with four characters present, and the decoder has to refuse.
    Bytes overlong_text = golden(2);
    overlong_text[17] = 5;  // claims one byte more than is left
    EXPECT_FALSE(decode_presentation_event(overlong_text));
}

TEST(PresentationEvent, RecordsAbove8192BytesAreRefusedBeforeParsing) {
    Bytes big = golden(2);
    big.resize(kPresentationMaxBytes + 1, 'x');
    EXPECT_FALSE(decode_presentation_event(big));
}
