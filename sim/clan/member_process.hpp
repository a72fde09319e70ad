#pragma once
// Member process objects of the stand-in: the game's per-member process with the member's
// demographic record (member ID, life stage, second demographic value, availability).

#include <cstddef>
#include <cstdint>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kMemberProcessSize = 256;
// Bytes of the demographic record the clan copies for its current member.
inline constexpr std::size_t kDemographicRecordSize = 88;

struct Demographics {
    std::uint32_t member_id = 0;
    std::uint8_t life_stage = 0;  // engine::demographics::kChild, kAdult, kElder
    std::uint8_t variant = 0;
    bool available = true;
};

std::uintptr_t create_member_process(ObjectArena& objects, const Demographics& demographics);

// The third byte of the recruitment identity (joining the clan changes it; at most 16). The bytes on
// either side get other values, so a read one byte off finds another identity.
void write_third_identity_byte(std::uintptr_t process, std::uint8_t value);
std::uint8_t third_identity_byte(std::uintptr_t process);
Demographics read_demographics(std::uintptr_t process);
void write_demographics(std::uintptr_t process, const Demographics& demographics);

}  // namespace tirramund::sim
