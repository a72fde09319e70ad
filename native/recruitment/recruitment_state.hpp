#pragma once
// What recruitment keeps for one run (recruitment.hpp): the outsiders seen in the roster and the
// recruits this module confirmed or carried out. Game thread only.

#include <cstdint>
#include <map>
#include <set>

namespace tirramund::native {

// A roster member's identity as its member process object holds it: what recognises the same
// outsider in every player's game.
struct MemberIdentity {
    std::uint32_t member = 0;
    std::uint32_t group_value = 0;
    std::uint8_t life_stage = 0;
    std::uint8_t second_demographic = 0;
    std::uint8_t status = 0;  // below 2: outsider; 2: clan member
    std::uint8_t third_demographic = 0;

    bool operator==(const MemberIdentity&) const = default;
};

struct RecruitmentState {
    std::map<std::uint32_t, MemberIdentity> observed_outsiders;  // observed_outsiders
    std::set<std::uint32_t> confirmed;                           // recruits_confirmed
};

}  // namespace tirramund::native
