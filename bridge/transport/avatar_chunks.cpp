/*
 * Cuts an avatar blob into slices and rebuilds it on receipt, whatever order the slices arrive in.
 * add_chunk drops old sequences, checks the slice's bounds, finds or opens the player's assembly,
 * copies the bytes in and hands the blob over once the mask is full. Whole and sliced avatars
 * share last_complete_, so a blob finished one way shuts out older ones coming the other way.
 */
#include "bridge/transport/avatar_chunks.hpp"

#include <algorithm>

#include "bridge/transport/message_catalogue.hpp"
#include "bridge/transport/protocol_error.hpp"
#include "exchange/byte_io.hpp"

namespace tirramund::bridge {
namespace {

// One bit per slice, rounding up: 2500 bytes make 3 slices and mask 7.
std::uint32_t full_mask(std::size_t total) {
    const std::size_t slices = (total + kAvatarSliceBytes - 1) / kAvatarSliceBytes;  // at most 17
    return static_cast<std::uint32_t>((std::uint64_t{1} << slices) - 1);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> slice_avatar(std::span<const std::uint8_t> blob) {
    std::vector<std::vector<std::uint8_t>> slices;
    // The size limit also keeps the total and every offset within the u16 fields written below.
    if (blob.empty() || blob.size() > kAvatarBlobMaxBytes) return slices;
    for (std::size_t offset = 0; offset < blob.size(); offset += kAvatarSliceBytes) {
        const std::size_t length = std::min(kAvatarSliceBytes, blob.size() - offset);
        exchange::ByteWriter writer;
        writer.u16(static_cast<std::uint16_t>(blob.size()));
        writer.u16(static_cast<std::uint16_t>(offset));
        writer.raw(blob.subspan(offset, length));
        slices.push_back(writer.take());
    }
    return slices;
}

bool AvatarAssemblies::may_track(std::uint32_t player) const {
    return last_complete_.contains(player) || last_complete_.size() < kAvatarPlayerTableLimit;
}

std::uint64_t AvatarAssemblies::last_complete(std::uint32_t player) const {
    const auto found = last_complete_.find(player);
    return found == last_complete_.end() ? 0 : found->second;
}

// Leaves an open assembly of the player alone; its slices at or below this sequence now fall at
// add_chunk's first test.
bool AvatarAssemblies::accept_whole(std::uint32_t player, std::uint64_t sequence) {
    if (sequence <= last_complete(player) || !may_track(player)) return false;
    last_complete_[player] = sequence;
    return true;
}

std::optional<CompletedAvatar> AvatarAssemblies::add_chunk(std::uint32_t player, std::uint64_t sequence,
                                                           std::uint64_t member,
                                                           std::span<const std::uint8_t> payload) {
    if (sequence <= last_complete(player)) return std::nullopt;

    exchange::ByteReader reader(payload);
    const auto total = reader.u16();
    const auto offset = reader.u16();
    if (!total || !offset) throw ProtocolError("truncated");
    if (*total == 0 || *total > kAvatarBlobMaxBytes) throw ProtocolError("avatar_chunk_bounds");
    // Each slice must have exactly the length its offset calls for, so that one mask bit stands
    // for a fully filled stretch. With a total of 2500, offsets 0 and 1000 need 1000 bytes and
    // offset 2000 needs 500.
    if (*offset >= *total || *offset % kAvatarSliceBytes != 0 ||
        reader.remaining() != std::min<std::size_t>(kAvatarSliceBytes, *total - *offset))
        throw ProtocolError("avatar_chunk_bounds");
    // A sender the player tables have no room for is ignored, like an old slice.
    if (!may_track(player)) return std::nullopt;

    // Only a player without an assembly pushes one out. Oldest means opened first, not idle
    // longest, and the player who loses it needs all the slices of that blob again.
    if (!assemblies_.contains(player) && assemblies_.size() >= kAvatarAssemblyLimit) {
        const auto oldest = std::min_element(assemblies_.begin(), assemblies_.end(), [](const auto& a, const auto& b) {
            return a.second.opened < b.second.opened;
        });
        assemblies_.erase(oldest);
    }
    auto [position, created] = assemblies_.try_emplace(player);
    Assembly& assembly = position->second;
    if (created) assembly.opened = next_opened_++;

    // A new assembly starts at sequence 0, while any slice that gets here has at least 1, so it
    // always passes through the reset below and gets its buffer.
    if (sequence < assembly.sequence) return std::nullopt;
    if (sequence > assembly.sequence) {
        assembly.sequence = sequence;
        assembly.member = member;
        assembly.mask = 0;
        assembly.buffer.assign(*total, 0);
    }
    // Slices of one sequence must agree on total and member; the size match also keeps the copy
    // below inside the buffer.
    if (assembly.buffer.size() != *total || assembly.member != member)
        throw ProtocolError("avatar_chunk_identity");

    const auto slice = reader.take(reader.remaining());
    std::copy(slice->begin(), slice->end(), assembly.buffer.begin() + *offset);
    // Offset 2000 sets bit 2. A repeated slice sets the same bit again, so it cannot complete a
    // blob early.
    assembly.mask |= std::uint32_t{1} << (*offset / kAvatarSliceBytes);
    if (assembly.mask != full_mask(*total)) return std::nullopt;

    CompletedAvatar done{assembly.sequence, assembly.member, std::move(assembly.buffer)};
    // Recorded before the assembly goes, so late duplicates of this blob are dropped instead of
    // opening a new assembly.
    last_complete_[player] = done.sequence;
    assemblies_.erase(position);
    return done;
}

void AvatarAssemblies::discard_assembly(std::uint32_t player) { assemblies_.erase(player); }

// next_opened_ keeps counting, as only the order between open assemblies matters.
void AvatarAssemblies::clear() {
    last_complete_.clear();
    assemblies_.clear();
}

}  // namespace tirramund::bridge
