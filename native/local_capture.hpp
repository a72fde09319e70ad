#pragma once
// The local capture state: the body the adapter last read as the one the player plays (0 when
// forgotten). Nameplates draw only while it is known. Every loss of the local body forgets all of it
// at once (assign a fresh LocalCapture), so state added here for the capture of the local body's
// animation, bones and sounds is forgotten with it.

#include <cstdint>

namespace tirramund::native {

struct LocalCapture {
    std::uintptr_t body = 0;
};

}  // namespace tirramund::native
