#pragma once
// What the meteor sites step keeps for one run (meteor_step.hpp). Game thread only.

#include <cstdint>

namespace tirramund::native {

struct MeteorState {
    std::uintptr_t meteor_class = 0;  // resolved once per run
    std::int64_t next_step_ns = 0;
};

}  // namespace tirramund::native
