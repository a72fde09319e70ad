#pragma once
// Avatar blobs (TRB1, up to 16384 bytes) travel as unsequenced slices of at most 1000 bytes, so a
// lost slice only delays that blob. The receiver keeps one assembly per player, the newest
// sequence wins, and at most four assemblies are open at once.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tirramund::bridge {

inline constexpr std::size_t kAvatarAssemblyLimit = 4;
// Players whose last complete avatar sequence is remembered (host 1 plus 1024 identities).
inline constexpr std::size_t kAvatarPlayerTableLimit = 1025;

// The `avatar_chunk` payloads for a blob of 1..16384 bytes: u16 total, u16 offset, slice bytes,
// at offsets 0, 1000, 2000, ... Empty for an empty or oversized blob.
std::vector<std::vector<std::uint8_t>> slice_avatar(std::span<const std::uint8_t> blob);

struct CompletedAvatar {
    std::uint64_t sequence = 0;
    std::uint64_t member = 0;
    std::vector<std::uint8_t> blob;
};

class AvatarAssemblies {
public:
    // One received slice. Returns the whole blob when this slice completed it. Old sequences are
    // dropped (nothing returned). Raises ProtocolError "truncated", "avatar_chunk_bounds" or
    // "avatar_chunk_identity".
    std::optional<CompletedAvatar> add_chunk(std::uint32_t player, std::uint64_t sequence,
                                             std::uint64_t member,
                                             std::span<const std::uint8_t> payload);

    // A whole `avatar` message: true (and the sequence recorded) when it is newer than the
    // player's last complete blob.
    bool accept_whole(std::uint32_t player, std::uint64_t sequence);

    std::uint64_t last_complete(std::uint32_t player) const;
    // Drops the player's partial blob (a reconnection starts its slices afresh).
    void discard_assembly(std::uint32_t player);
    // Forgets the player's last complete sequence, so its blobs count from 0 again.
    void restart_sequence(std::uint32_t player) { last_complete_.erase(player); }
    std::size_t open_assemblies() const { return assemblies_.size(); }
    void clear();

private:
    struct Assembly {
        std::uint64_t sequence = 0;
        std::uint64_t member = 0;
        std::uint32_t mask = 0;
        std::uint64_t opened = 0;  // order of creation, to find the oldest
        std::vector<std::uint8_t> buffer;
    };

    bool may_track(std::uint32_t player) const;

    std::map<std::uint32_t, std::uint64_t> last_complete_;
    std::map<std::uint32_t, Assembly> assemblies_;
    std::uint64_t next_opened_ = 0;
};

}  // namespace tirramund::bridge
