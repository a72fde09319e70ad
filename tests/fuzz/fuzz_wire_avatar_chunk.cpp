// `avatar_chunk` payloads and their reassembly. Raw input goes into an assembly as slices of a
// few players and sequences: only protocol words may come out, and a blob completed by a single
// slice must slice back to exactly that payload. The input taken as a blob must come back whole
// from its own slices in any arrival order.
#include "bridge/transport/avatar_chunks.hpp"
#include "bridge/transport/message_catalogue.hpp"
#include "bridge/transport/protocol_error.hpp"
#include "fuzz_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

using namespace tirramund::bridge;

namespace {

std::optional<CompletedAvatar> add(AvatarAssemblies& assemblies, std::uint32_t player, std::uint64_t sequence,
                                   std::uint64_t member, std::span<const std::uint8_t> payload, bool& refused) {
    try {
        return assemblies.add_chunk(player, sequence, member, payload);
    } catch (const ProtocolError&) {
        refused = true;
        return std::nullopt;
    }
}

// The input as a run of slices: each byte pair picks the player and sequence of the next slice,
// which takes the next bytes up to the slice length carried in its own header.
void feed_raw(std::span<const std::uint8_t> bytes) {
    AvatarAssemblies assemblies;
    bool refused = false;
    if (auto done = add(assemblies, 2, 1, 9, bytes, refused)) {
        FUZZ_CHECK(!done->blob.empty() && done->blob.size() <= kAvatarBlobMaxBytes);
        const auto slices = slice_avatar(done->blob);
        FUZZ_CHECK(slices.size() == 1);
        FUZZ_CHECK(std::equal(slices[0].begin(), slices[0].end(), bytes.begin(), bytes.end()));
        FUZZ_CHECK(assemblies.last_complete(2) == 1);
    }
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const std::uint32_t player = 1 + bytes[at] % 6;
        const std::uint64_t sequence = 1 + bytes[at + 1] % 4;
        at += 2;
        std::size_t length = kAvatarChunkHeaderBytes;
        if (at + 4 <= bytes.size())
            length += std::min<std::size_t>(kAvatarSliceBytes, bytes[at] | (std::size_t(bytes[at + 1]) << 8));
        length = std::min(length, bytes.size() - at);
        refused = false;
        add(assemblies, player, sequence, 9, bytes.subspan(at, length), refused);
        FUZZ_CHECK(assemblies.open_assemblies() <= kAvatarAssemblyLimit);
        at += length;
    }
}

void round_trip_blob(std::span<const std::uint8_t> blob) {
    const auto slices = slice_avatar(blob);
    if (blob.empty() || blob.size() > kAvatarBlobMaxBytes) {
        FUZZ_CHECK(slices.empty());
        return;
    }
    FUZZ_CHECK(slices.size() == (blob.size() + kAvatarSliceBytes - 1) / kAvatarSliceBytes);
    // Arrival order: reversed when the first byte is odd, with one duplicate slice either way.
    std::vector<std::size_t> order(slices.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (blob[0] & 1) std::reverse(order.begin(), order.end());
    const std::size_t repeated = order[blob.size() % order.size()];
    order.insert(order.begin(), repeated);
    AvatarAssemblies assemblies;
    std::optional<CompletedAvatar> done;
    for (const std::size_t index : order) {
        bool refused = false;
        auto completed = add(assemblies, 3, 5, 7, slices[index], refused);
        FUZZ_CHECK(!refused);
        if (completed) {
            FUZZ_CHECK(!done);
            done = std::move(completed);
        }
    }
    FUZZ_CHECK(done.has_value());
    FUZZ_CHECK(done->sequence == 5 && done->member == 7);
    FUZZ_CHECK(std::equal(done->blob.begin(), done->blob.end(), blob.begin(), blob.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes = fuzz_bytes(data, size);
    feed_raw(bytes);
    round_trip_blob(bytes);
    return 0;
}
