/*
 * Closes a run in a fixed order: restore first, since its report supplies the counts, then the
 * status text, then the flags.
 */
#include "native/stop_restore.hpp"

#include <string>

#include "native/adapter_tick.hpp"
#include "native/native_state.hpp"

namespace tirramund::native {

void stop_and_restore(const std::string* final_status) {
    const RestoreReport report = restore_adapter_session();
    if (final_status != nullptr) {
        publish_status(*final_status);
    } else {
        publish_status("stopped\nrestored=" + std::to_string(report.restored) + "/" + std::to_string(report.leases) +
                       "\nkeys_released=" + (report.keys_released ? "1" : "0"));
    }
    ModuleState& state = module_state();
    // Cleared before the running flag, so a stop requested for a following run is not erased here.
    state.stop_requested.store(false);
    state.running.store(false);
}

}  // namespace tirramund::native
