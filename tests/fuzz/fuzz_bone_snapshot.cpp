// TRB1: a decoded blob re-encodes, decodes again to the same header and component, and
// the same bones within one quantum (quaternions are re-normalised on the way).
#include "exchange/bone_snapshot.hpp"
#include "fuzz_check.hpp"

#include <algorithm>
#include <cmath>

using namespace tirramund::exchange;

namespace {

// Three bones, with default ones on both sides of a twisted one, so an overlay can hit a plain or
// a fully populated bone.
Bytes seed_blob() {
    BoneSnapshot s;
    s.sequence = 1767139200000000;
    s.member = 7;
    s.skeleton = 0x1234;
    s.component.location = {10, -20, 30};
    Bone twisted;
    twisted.rotation = {0.1f, -0.7f, 0.2f, 0.68f};
    twisted.translation = {-12.5f, 0.0625f, 2000.0f, 0};
    twisted.scale = {1, -7.5f, 0.001f, 0};
    s.bones = {Bone{}, twisted, Bone{}};
    return encode_bone_snapshot(s);
}

void check(std::span<const std::uint8_t> input) {
    auto snapshot = decode_bone_snapshot(input);
    if (!snapshot) return;
    // Decoding accepts no spare bytes: the length must be exactly the header plus a whole number
    // of bones.
    FUZZ_CHECK(input.size() == kBoneSnapshotHeaderBytes + kBoneBytes * snapshot->bones.size());
    const Bytes encoded = encode_bone_snapshot(*snapshot);
    FUZZ_CHECK(encoded.size() == input.size());
    auto again = decode_bone_snapshot(encoded);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->sequence == snapshot->sequence && again->member == snapshot->member &&
               again->skeleton == snapshot->skeleton && again->component == snapshot->component);
    for (std::size_t b = 0; b < snapshot->bones.size(); ++b) {
        const Bone& x = snapshot->bones[b];
        const Bone& y = again->bones[b];
        // Translation and scale must survive exactly; only the rotation is allowed to move.
        FUZZ_CHECK(x.translation == y.translation && x.scale == y.scale);
        // The first decode may hold a rotation that is not of unit length, while the re-encoded
        // one was normalised, so x is divided by its length before the comparison.
        const double length = std::sqrt(double(x.rotation[0]) * x.rotation[0] + double(x.rotation[1]) * x.rotation[1] +
                                        double(x.rotation[2]) * x.rotation[2] + double(x.rotation[3]) * x.rotation[3]);
        for (std::size_t i = 0; i < 4; ++i)
            FUZZ_CHECK(std::fabs(x.rotation[i] / length - y.rotation[i]) <= 1.0 / 32767);
    }
    // Giving a blob the sequence it already has must return the input byte for byte. The
    // re-encoded blob above is held only to the same size, because normalising may change its
    // rotation bytes.
    const Bytes moved = resequence_bone_snapshot(input, snapshot->sequence);
    FUZZ_CHECK(moved.size() == input.size() && std::equal(moved.begin(), moved.end(), input.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first call and reused for the later inputs.
    static const Bytes seed = seed_blob();
    FUZZ_CHECK(!seed.empty());
    check(fuzz_bytes(data, size));
    check(fuzz_overlay(seed, data, size));
    return 0;
}
