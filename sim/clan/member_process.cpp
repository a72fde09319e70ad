#include "sim/clan/member_process.hpp"

#include "sim/engine/clan.hpp"

namespace tirramund::sim {
namespace {


constexpr std::uint8_t kUnavailable = 1;

}  // namespace

std::uintptr_t create_member_process(ObjectArena& objects, const Demographics& demographics) {
    const std::uintptr_t process = objects.create("ClanMemberProcess", kMemberProcessSize);
    write_demographics(process, demographics);
    return process;
}

Demographics read_demographics(std::uintptr_t process) {
    const std::uintptr_t record = process + engine::member_process::kDemographics;
    Demographics d;
    d.member_id = get<std::uint32_t>(record + engine::demographics::kMemberId);
    d.life_stage = get<std::uint8_t>(record + engine::demographics::kLifeStage);
    d.variant = get<std::uint8_t>(record + engine::demographics::kVariant);
    d.available = get<std::uint8_t>(record + engine::demographics::kAvailability) == engine::demographics::kAvailable;
    return d;
}

void write_demographics(std::uintptr_t process, const Demographics& d) {
    const std::uintptr_t record = process + engine::member_process::kDemographics;
    put(record + engine::demographics::kMemberId, d.member_id);
    put(record + engine::demographics::kLifeStage, d.life_stage);
    put(record + engine::demographics::kVariant, d.variant);
    put(record + engine::demographics::kAvailability, d.available ? engine::demographics::kAvailable : kUnavailable);
}

}  // namespace tirramund::sim
