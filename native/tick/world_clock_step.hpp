#pragma once
// The clock and shared sleep in the session: the tick's clock step with the control record the worker
// read, and the two sleep detours (the game's sleep request taken for a shared sleep, the game's sleep
// end clearing it).

#include <cstdint>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

// Every full cycle of the active phase; acts at most every 250 ms and stores the local clock line for
// the worker when it publishes one.
void clock_and_sleep_step(AdapterSession& session, std::uint32_t local_member, std::int64_t now_ns);

}  // namespace tirramund::native
