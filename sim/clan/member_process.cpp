/*
 * Creates member processes as raw memory objects and converts between their demographic record and
 * the Demographics struct. create_member_process() fills in the record alone, so the third
 * identity byte needs its own write_third_identity_byte() call. Reading and writing go through the
 * same record offsets, which must stay in step.
 */
#include "sim/clan/member_process.hpp"

#include "sim/engine/clan.hpp"

namespace tirramund::sim {
namespace {


// Any availability other than kAvailable reads as unavailable; this is the one value written for
// it.
constexpr std::uint8_t kUnavailable = 1;
// What the bytes beside the third identity byte hold: values it never takes (it stays below 9 in
// the clan worlds), still valid third bytes.
constexpr std::uint8_t kBeforeThirdByte = 12;
constexpr std::uint8_t kAfterThirdByte = 15;

}  // namespace

std::uintptr_t create_member_process(ObjectArena& objects, const Demographics& demographics) {
    const std::uintptr_t process = objects.create("ClanMemberProcess", kMemberProcessSize);
    write_demographics(process, demographics);
    return process;
}

// For value 4 the three bytes become 12, 4, 15; whatever the two neighbours held is overwritten.
void write_third_identity_byte(std::uintptr_t process, std::uint8_t value) {
    put<std::uint8_t>(process + engine::member_process::kThirdByte - 1, kBeforeThirdByte);
    put<std::uint8_t>(process + engine::member_process::kThirdByte, value);
    put<std::uint8_t>(process + engine::member_process::kThirdByte + 1, kAfterThirdByte);
}

std::uint8_t third_identity_byte(std::uintptr_t process) {
    return get<std::uint8_t>(process + engine::member_process::kThirdByte);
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
    // Only these four fields change; the rest of the 88-byte record, which set_current_member()
    // copies whole, keeps its contents.
    const std::uintptr_t record = process + engine::member_process::kDemographics;
    put(record + engine::demographics::kMemberId, d.member_id);
    put(record + engine::demographics::kLifeStage, d.life_stage);
    put(record + engine::demographics::kVariant, d.variant);
    put(record + engine::demographics::kAvailability, d.available ? engine::demographics::kAvailable : kUnavailable);
}

}  // namespace tirramund::sim
