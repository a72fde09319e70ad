/*
 * Pins the binary bone snapshot format from both ends: the encoder has to produce a fixed 82-byte
 * blob, and the decoder has to read that same blob back. The rule tests start from a valid
 * snapshot or from kOneBoneGolden, change one thing and check whether the result is still
 * accepted. Refusal shows as empty bytes from the encoder and the resequencer, and as an empty
 * optional from the decoder. The byte offsets in the later tests follow the golden layout, so
 * one_bone(), the blob and those offsets have to change together.
 */
#include "exchange/bone_snapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace tirramund::exchange;

namespace {

// Valid snapshot whose values make encoding mistakes visible. The bytes of sequence all differ, as
// do those of skeleton, so a swapped byte order changes the blob. Two bone values scale to exact
// halves, 16.5 and -0.5, and become 17 and -1: halves round away from zero, where rounding to even
// would give 16 and 0.
BoneSnapshot one_bone() {
    BoneSnapshot s;
    s.sequence = 0x0102030405060708;
    s.member = 7;
    s.skeleton = 0x1122334455667788;
    s.component.location = {1.0f, -2.0f, 0.5f};
    s.component.rotation = {0.0f, 90.0f, 0.0f};
    s.component.scale = {1.0f, 1.0f, 1.0f};
    Bone bone;
    bone.rotation = {0, 0, 0, 0.8f};                      // length 0.8: written normalised
    bone.translation = {2047.0f, -0.5f, 1.03125f, 0};     // x16: 32752, -8, 16.5 -> 17
    bone.scale = {7.9f, 1.0f, -1.0f / 8192.0f, 0};        // x4096: 32358.4 -> 32358, 4096, -0.5 -> -1
    s.bones = {bone};
    return s;
}

// Derived by hand from the layout: magic, sequence, member, skeleton, count, nine floats, one bone.
const Bytes kOneBoneGolden = {
    'T', 'R', 'B', '1',
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // sequence
    0x07, 0x00, 0x00, 0x00,                          // member
    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // skeleton
    0x01, 0x00,                                      // bone count
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,  // location 1, -2, 0.5
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x42, 0x00, 0x00, 0x00, 0x00,  // rotation 0, 90, 0
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,  // scale 1, 1, 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F,  // quaternion 0, 0, 0, 32767
    0xF0, 0x7F, 0xF8, 0xFF, 0x11, 0x00,              // translation 32752, -8, 17
    0x66, 0x7E, 0x00, 0x10, 0xFF, 0xFF,              // scale 32358, 4096, -1
};

BoneSnapshot with_bones(std::size_t count) {
    BoneSnapshot s = one_bone();
    s.bones.assign(count, s.bones[0]);
    return s;
}

}  // namespace

TEST(BoneSnapshot, OneBoneMatchesTheHandDerivedBytes) {
    const Bytes bytes = encode_bone_snapshot(one_bone());
    // The part before the bones takes 4 + 8 + 4 + 8 + 2 + 36 = 62 bytes, and a bone takes 8 + 6 +
    // 6 = 20.
    EXPECT_EQ(bytes.size(), 82u);
    EXPECT_EQ(bytes, kOneBoneGolden);
}

// Expects what the stored integers stand for, not what one_bone() holds: translation z went in as
// 1.03125, was stored as 17 and returns as 17 / 16 = 1.0625.
TEST(BoneSnapshot, GoldenBlobDecodesToTheQuantisedValues) {
    auto s = decode_bone_snapshot(kOneBoneGolden);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sequence, 0x0102030405060708u);
    EXPECT_EQ(s->member, 7u);
    EXPECT_EQ(s->skeleton, 0x1122334455667788u);
    // The component is stored as full 32-bit floats, so it returns unchanged and can be compared
    // exactly.
    EXPECT_EQ(s->component, one_bone().component);
    ASSERT_EQ(s->bones.size(), 1u);
    const Bone& bone = s->bones[0];
    // 32767 reads as exactly 1. The fourth translation and scale floats have no place in the blob
    // and come back as 0.
    EXPECT_EQ(bone.rotation, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(bone.translation, (std::array<float, 4>{2047.0f, -0.5f, 1.0625f, 0}));
    EXPECT_EQ(bone.scale, (std::array<float, 4>{32358.0f / 4096.0f, 1.0f, -1.0f / 4096.0f, 0}));
}

// Size is 62 + 20 * count, so 512 bones give 62 + 10240 = 10302 bytes. One bone more, or none,
// makes the encoder return nothing instead of a shortened or bone-free blob.
TEST(BoneSnapshot, SizeRunsFrom82To10302Bytes) {
    EXPECT_EQ(encode_bone_snapshot(with_bones(kBoneSnapshotMaxBones)).size(), 10302u);
    EXPECT_TRUE(decode_bone_snapshot(encode_bone_snapshot(with_bones(kBoneSnapshotMaxBones))));
    EXPECT_TRUE(encode_bone_snapshot(with_bones(kBoneSnapshotMaxBones + 1)).empty());
    EXPECT_TRUE(encode_bone_snapshot(with_bones(0)).empty());
}

TEST(BoneSnapshot, EncoderRules) {
    struct Case {
        const char* name;
        std::function<void(BoneSnapshot&)> change;
        bool encodes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each case breaks or stretches one field. Component floats may reach 10000 in size, and
    // 10000.001f is the next float above that. Squared quaternion lengths 0.64 (one_bone) and 1.36
    // pass, while 0.49 and 1.64 are refused, so small drift is repaired but a badly scaled
    // rotation is not. Translation passes at 2047 and scale at 7.9, just below where 16 bits would
    // overflow at x16 and x4096.
    const Case cases[] = {
        {"sequence_zero", [](BoneSnapshot& s) { s.sequence = 0; }, false},
        {"member_zero", [](BoneSnapshot& s) { s.member = 0; }, false},
        {"skeleton_zero", [](BoneSnapshot& s) { s.skeleton = 0; }, false},
        {"component_at_limit", [](BoneSnapshot& s) { s.component.location[2] = -10000.0f; }, true},
        {"component_past_limit", [](BoneSnapshot& s) { s.component.scale[0] = 10000.001f; }, false},
        {"component_nan", [=](BoneSnapshot& s) { s.component.rotation[1] = nan; }, false},
        {"quaternion_length_0_7", [](BoneSnapshot& s) { s.bones[0].rotation = {0, 0, 0, 0.7f}; }, false},
        {"quaternion_length_1_2", [](BoneSnapshot& s) { s.bones[0].rotation = {0, 0.6f, 0, 1.0f}; }, true},
        {"quaternion_too_long", [](BoneSnapshot& s) { s.bones[0].rotation = {0, 0.8f, 0, 1.0f}; }, false},
        {"quaternion_inf", [=](BoneSnapshot& s) { s.bones[0].rotation[0] = inf; }, false},
        {"translation_past", [](BoneSnapshot& s) { s.bones[0].translation[1] = -2047.01f; }, false},
        {"scale_past", [](BoneSnapshot& s) { s.bones[0].scale[2] = 7.91f; }, false},
        {"unused_fourth_floats_ignored", [=](BoneSnapshot& s) { s.bones[0].translation[3] = nan; s.bones[0].scale[3] = inf; }, true},
    };
    for (const Case& c : cases) {
        // A fresh snapshot for each case, so that no change carries over into the next.
        BoneSnapshot s = one_bone();
        c.change(s);
        EXPECT_EQ(!encode_bone_snapshot(s).empty(), c.encodes) << c.name;
    }
}

// The stored quaternion is divided by its length, here sqrt(0.36 + 1) = 1.166, so 0.6 returns as
// about 0.5145 and 1.0 as about 0.8575. The tolerance is one quantisation step.
TEST(BoneSnapshot, QuaternionIsNormalisedOnTheWay) {
    BoneSnapshot s = one_bone();
    s.bones[0].rotation = {0, 0.6f, 0, 1.0f};  // length 1.166
    auto back = decode_bone_snapshot(encode_bone_snapshot(s));
    ASSERT_TRUE(back);
    const auto& q = back->bones[0].rotation;
    EXPECT_NEAR(q[1], 0.6 / std::sqrt(1.36), 1.0 / 32767);
    EXPECT_NEAR(q[3], 1.0 / std::sqrt(1.36), 1.0 / 32767);
}

TEST(BoneSnapshot, DecoderRefusesBrokenBlobs) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
    };
    // Offsets in the golden blob: sequence 4, member 12, skeleton 16, count 24, component 26,
    // quaternion 62, translation 70, scale 76. Two of the integer cases fit in 16 bits and are
    // still refused, because the decoder applies the value limits as well: 32767 / 16 = 2047.94 is
    // past the translation limit. A count of 2 would need 102 bytes where there are 82. Bytes 00
    // 00 80 7F are the float infinity.
    const Case cases[] = {
        {"magic", [](Bytes& b) { b[3] = '2'; }},
        {"sequence_zero", [](Bytes& b) { std::fill(b.begin() + 4, b.begin() + 12, 0); }},
        {"member_zero", [](Bytes& b) { std::fill(b.begin() + 12, b.begin() + 16, 0); }},
        {"skeleton_zero", [](Bytes& b) { std::fill(b.begin() + 16, b.begin() + 24, 0); }},
        {"count_zero", [](Bytes& b) { b[24] = 0; }},
        {"count_two_for_one_bone", [](Bytes& b) { b[24] = 2; }},
        {"count_513", [](Bytes& b) { b[24] = 0x01; b[25] = 0x02; }},
        {"component_infinite", [](Bytes& b) { b[26] = 0; b[27] = 0; b[28] = 0x80; b[29] = 0x7F; }},
        {"quaternion_short", [](Bytes& b) { b[68] = 0x00; b[69] = 0x50; }},  // w = 20480: squared 0.39
        {"translation_32767", [](Bytes& b) { b[70] = 0xFF; b[71] = 0x7F; }},  // 2047.94
        {"scale_32767", [](Bytes& b) { b[76] = 0xFF; b[77] = 0x7F; }},        // 7.9998
        {"trailing_byte", [](Bytes& b) { b.push_back(0); }},
        {"missing_byte", [](Bytes& b) { b.pop_back(); }},
    };
    for (const Case& c : cases) {
        Bytes bytes = kOneBoneGolden;
        c.change(bytes);
        EXPECT_FALSE(decode_bone_snapshot(bytes)) << c.name;
    }
    // Every proper prefix, from 0 to 81 bytes, has to be refused, wherever in a field the cut
    // falls.
    for (std::size_t length = 0; length < kOneBoneGolden.size(); ++length)
        EXPECT_FALSE(decode_bone_snapshot(std::span(kOneBoneGolden).first(length))) << length;
}

// A new sequence is written into an encoded blob without quantising the bones again, so repeated
// forwarding cannot make them drift.
TEST(BoneSnapshot, ResequenceKeepsTheBonesBitForBit) {
    const Bytes moved = resequence_bone_snapshot(kOneBoneGolden, 0x2A);
    ASSERT_EQ(moved.size(), kOneBoneGolden.size());
    EXPECT_EQ(decode_bone_snapshot(moved)->sequence, 0x2Au);
    // Bytes 4 to 11 hold the sequence; everything from byte 12 on has to stay the same.
    EXPECT_TRUE(std::equal(moved.begin() + 12, moved.end(), kOneBoneGolden.begin() + 12));
    // Zero is no valid sequence here either, and a blob one byte short is refused instead of being
    // copied.
    EXPECT_TRUE(resequence_bone_snapshot(kOneBoneGolden, 0).empty());
    EXPECT_TRUE(resequence_bone_snapshot(std::span(kOneBoneGolden).first(81), 5).empty());
}
