#pragma once
// The presentation channel's state for one run: the local character and its audio component as the
// presentation step last resolved them, the sequences already applied, the world object keys, and the
// last equipment step reached (presentation_detail).

#include <cstdint>
#include <string>

#include "native/presentation/presentation_channel.hpp"
#include "native/presentation/world_object_key.hpp"

namespace tirramund::native {

struct PresentationState {
    std::uintptr_t local_character = 0;
    std::uintptr_t local_audio = 0;
    AppliedSequences applied;
    ObjectKeyCache object_keys;
    std::string detail;
};

}  // namespace tirramund::native
