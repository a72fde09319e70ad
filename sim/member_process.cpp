/*
 * Creates member process objects in the arena and converts their demographics between raw fields
 * at fixed offsets and the Demographics struct. Creation uses the same writer as separate updates,
 * so a new object's record can be read back at once.
 */
#include "sim/member_process.hpp"

#include "native/game_layout_clan.hpp"

namespace tirramund::sim {
namespace {

namespace offsets = native::layout::offsets;

// Reading compares only with kAvailable, so any other byte also counts as unavailable; writing
// such a record back stores 1.
constexpr std::uint8_t kUnavailable = 1;

}  // namespace

std::uintptr_t create_member_process(ObjectArena& objects, const Demographics& demographics) {
    const std::uintptr_t process = objects.create("ClanMemberProcess", kMemberProcessSize);
    write_demographics(process, demographics);
    return process;
}

Demographics read_demographics(std::uintptr_t process) {
    const std::uintptr_t record = process + offsets::kProcessDemographics;
    Demographics d;
    d.member_id = get<std::uint32_t>(record + offsets::kDemographicsMemberId);
    d.life_stage = get<std::uint8_t>(record + offsets::kDemographicsLifeStage);
    d.variant = get<std::uint8_t>(record + offsets::kDemographicsVariant);
    d.available = get<std::uint8_t>(record + offsets::kDemographicsAvailability) == offsets::kAvailable;
    return d;
}

// Overwrites just these four fields; other bytes of the process object keep their values.
void write_demographics(std::uintptr_t process, const Demographics& d) {
    const std::uintptr_t record = process + offsets::kProcessDemographics;
    put(record + offsets::kDemographicsMemberId, d.member_id);
    put(record + offsets::kDemographicsLifeStage, d.life_stage);
    put(record + offsets::kDemographicsVariant, d.variant);
    put(record + offsets::kDemographicsAvailability, d.available ? offsets::kAvailable : kUnavailable);
}

}  // namespace tirramund::sim
