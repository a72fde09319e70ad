/*
 * Packs a skeleton pose into quantised bytes and unpacks it under the same limits. Encoding
 * validates the whole pose first, so a bad one yields empty bytes and never a partial blob.
 * Decoding checks size, magic and bone count before it reads the bones, then puts the dequantised
 * values through the same bone check. Resequencing runs the decoder only as a test and patches a
 * copy of the bytes.
 */
#include "exchange/bone_snapshot.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tirramund::exchange {
namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'R', 'B', '1'};
// The sequence follows the four magic bytes. Resequencing writes at this offset directly, so it
// has to agree with the encoder's field order.
constexpr std::size_t kSequenceOffset = 4;

bool component_value_ok(float value) {
    return std::isfinite(value) && std::fabs(value) <= kComponentTransformMaxMagnitude;
}

bool component_is_valid(const ComponentTransform& c) {
    auto ok = [](const std::array<float, 3>& values) { return std::all_of(values.begin(), values.end(), component_value_ok); };
    return ok(c.location) && ok(c.rotation) && ok(c.scale);
}

double length_squared(const std::array<float, 4>& q) {
    double sum = 0;
    for (float v : q) sum += static_cast<double>(v) * static_cast<double>(v);
    return sum;
}

// Nearest integer, halves away from zero; callers keep the value within 16 bits.
std::int16_t quantise(double value) { return static_cast<std::int16_t>(std::round(value)); }

}  // namespace

bool bone_is_valid(const Bone& bone) {
    for (float v : bone.rotation)
        if (!std::isfinite(v)) return false;
    const double squared = length_squared(bone.rotation);
    // Squared lengths of 0.5 to 1.5 are lengths of about 0.71 to 1.22, so the encoder can divide
    // by the length without meeting zero.
    if (squared < kQuaternionMinLengthSquared || squared > kQuaternionMaxLengthSquared) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isfinite(bone.translation[i]) || std::fabs(bone.translation[i]) > kBoneTranslationMaxMagnitude)
            return false;
        if (!std::isfinite(bone.scale[i]) || std::fabs(bone.scale[i]) > kBoneScaleMaxMagnitude) return false;
    }
    return true;
}

Bytes encode_bone_snapshot(const BoneSnapshot& s) {
    if (s.sequence == 0 || s.member == 0 || s.skeleton == 0) return {};
    if (s.bones.empty() || s.bones.size() > kBoneSnapshotMaxBones) return {};
    if (!component_is_valid(s.component)) return {};
    if (!std::all_of(s.bones.begin(), s.bones.end(), bone_is_valid)) return {};

    ByteWriter out;
    out.reserve(kBoneSnapshotHeaderBytes + kBoneBytes * s.bones.size());
    for (std::uint8_t byte : kMagic) out.u8(byte);
    out.u64(s.sequence);
    out.u32(s.member);
    out.u64(s.skeleton);
    out.u16(static_cast<std::uint16_t>(s.bones.size()));
    for (float v : s.component.location) out.f32(v);
    for (float v : s.component.rotation) out.f32(v);
    for (float v : s.component.scale) out.f32(v);
    for (const Bone& bone : s.bones) {
        const double length = std::sqrt(length_squared(bone.rotation));
        // Dividing by the length keeps each component within -1 to 1, so the scaled value fits an
        // i16. A rotation of 0 0 0 1.1 is stored as 0 0 0 32767.
        for (float v : bone.rotation) out.i16(quantise(static_cast<double>(v) / length * kQuaternionQuantum));
        // The translation limit makes this fit: 2047 * 16 = 32752, just under the i16 maximum of
        // 32767. Raising the limit or the quantum alone would overflow the cast.
        for (std::size_t i = 0; i < 3; ++i) out.i16(quantise(static_cast<double>(bone.translation[i]) * kTranslationQuantum));
        // At the scale limit, 7.9 * 4096 = 32358.4, which rounds to 32358 and also fits.
        for (std::size_t i = 0; i < 3; ++i) out.i16(quantise(static_cast<double>(bone.scale[i]) * kScaleQuantum));
    }
    return out.take();
}

std::optional<BoneSnapshot> decode_bone_snapshot(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kBoneSnapshotHeaderBytes || bytes.size() > kBoneSnapshotMaxBytes) return std::nullopt;
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    ByteReader in(bytes.subspan(sizeof kMagic));
    BoneSnapshot s;
    // The size checks above guarantee the header is present.
    s.sequence = *in.u64();
    s.member = *in.u32();
    s.skeleton = *in.u64();
    const std::uint16_t count = *in.u16();
    if (s.sequence == 0 || s.member == 0 || s.skeleton == 0) return std::nullopt;
    if (count == 0 || count > kBoneSnapshotMaxBones) return std::nullopt;
    // Two bones need exactly 62 + 2 * 20 = 102 bytes. This match is what lets the reads below
    // dereference their results without testing them.
    if (bytes.size() != kBoneSnapshotHeaderBytes + kBoneBytes * count) return std::nullopt;
    for (auto* values : {&s.component.location, &s.component.rotation, &s.component.scale})
        for (float& v : *values) v = *in.f32();
    if (!component_is_valid(s.component)) return std::nullopt;
    s.bones.resize(count);
    for (Bone& bone : s.bones) {
        for (float& v : bone.rotation) v = static_cast<float>(*in.i16()) / kQuaternionQuantum;
        bone.translation[3] = 0;
        bone.scale[3] = 0;
        for (std::size_t i = 0; i < 3; ++i) bone.translation[i] = static_cast<float>(*in.i16()) * (1.0f / kTranslationQuantum);
        for (std::size_t i = 0; i < 3; ++i) bone.scale[i] = static_cast<float>(*in.i16()) / kScaleQuantum;
        // An i16 can hold more than the encoder writes: a stored translation of -32768 becomes
        // -2048, beyond the 2047 limit, and is refused here.
        if (!bone_is_valid(bone)) return std::nullopt;
    }
    return s;
}

Bytes resequence_bone_snapshot(std::span<const std::uint8_t> blob, std::uint64_t sequence) {
    if (sequence == 0 || !decode_bone_snapshot(blob)) return {};
    Bytes out(blob.begin(), blob.end());
    // Low byte first, as ByteWriter does it: sequence 0x0102 puts 02 at offset 4, 01 at offset 5
    // and zeros after them.
    for (std::size_t i = 0; i < 8; ++i) out[kSequenceOffset + i] = static_cast<std::uint8_t>(sequence >> (8 * i));
    return out;
}

}  // namespace tirramund::exchange
