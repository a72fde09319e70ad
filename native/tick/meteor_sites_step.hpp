#pragma once
// The meteor sites in the session: the tick's meteor step with the control mode and the host's sites
// the worker read, over the world the session is attached to.

#include <cstdint>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

// Every full cycle of the active phase; acts at most every 2 seconds. The host stores its site list
// for the worker; a client sets its meteors to the host's states.
void meteor_sites_step(AdapterSession& session, std::int64_t now_ns);

}  // namespace tirramund::native
