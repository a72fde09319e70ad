/*
 * Ends a run on one of two paths: handing back what the session took, or just forgetting it. Both
 * reset the local capture, publish a last text and then clear the running flag, in that order.
 */
#include "native/tick/stop_restore.hpp"

#include <string>

#include "native/tick/laboratory_input.hpp"
#include "native/tick/bone_replay.hpp"
#include "native/tick/bots_step.hpp"
#include "native/tick/member_selection.hpp"
#include "native/session/native_state.hpp"
#include "native/tick/remote_players.hpp"

namespace tirramund::native {
namespace {

// Hands everything the session took back to the game and removes the remote entries.
RestoreReport restore_session(AdapterSession& session) {
    RestoreReport report;
    // A throw while handing back the previous body must not keep the later steps from running, so
    // the body is then forgotten.
    try {
        hand_back_previous_body(session);
    } catch (...) {
        forget_previous_body(session);
    }
    if (session.start.spectator) undo_spectator_bone_override(session);
    report.keys_released = release_laboratory_keys(session);
    stop_bot_pickup_task(session);
    // Counted first, because restoring also removes the entries: with three entries and one
    // failure the text says restored=2/3.
    report.leases = session.remote.entries.size();
    report.restored = restore_all_entries(session);
    session.local = LocalCapture{};
    return report;
}

}  // namespace

void stop_and_restore(AdapterSession* session, const std::string* final_status) {
    const RestoreReport report = session != nullptr ? restore_session(*session) : RestoreReport{};
    if (final_status != nullptr) {
        publish_status(*final_status);
    } else {
        publish_status("stopped\nrestored=" + std::to_string(report.restored) + "/" + std::to_string(report.leases) +
                       "\nkeys_released=" + (report.keys_released ? "1" : "0"));
    }
    ModuleState& state = module_state();
    // The request is cleared while running is still set; clearing it afterwards could erase a
    // request meant for the next run.
    state.stop_requested.store(false);
    state.running.store(false);
}

void end_without_restore(AdapterSession& session, const char* reason_text) {
    forget_previous_body(session);
    drop_all_entries(session);
    session.local = LocalCapture{};
    publish_status(reason_text);
    module_state().running.store(false);
}

}  // namespace tirramund::native
