/*
 * Plays test commands into the game as key presses or movement input. A command is recognised as
 * new by its id, then kept in session.laboratory with its end time, and later ticks work from that
 * copy. Held keys are stored with the controller they were pressed on, and the release functions
 * use and clear that pair.
 */
#include "native/tick/laboratory_input.hpp"

#include <mutex>
#include <stdexcept>
#include <string>

#include "native/game/game_calls.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/layout/game_layout_laboratory.hpp"
#include "native/laboratory/laboratory_keys.hpp"
#include "native/session/native_state.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
using F = layout::GameFunctionId;

constexpr double kNanosecondsPerSecond = 1e9;

// The command is copied and stays in the shared state, so each tick sees it again; the id
// comparison in laboratory_input_step keeps it from starting twice.
exchange::TestCommand take_test_command() {
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    return shared.test_command;
}

bool add_movement_input(const AdapterSession& session, const exchange::TestCommand& command) {
    std::uintptr_t pawn = 0;
    if (!read_field(session.start.game_player, offsets::kGamePlayerPawn, pawn) || pawn == 0) return false;
    const float direction[3] = {static_cast<float>(command.direction[0]), static_cast<float>(command.direction[1]),
                                static_cast<float>(command.direction[2])};
    return platform::guarded_call(
        game_function_as<layout::signatures::AddMovementInput>(session.start.image, F::add_movement_input), pawn,
        static_cast<const float*>(direction), static_cast<float>(command.scale), false);
}

}  // namespace

std::uintptr_t active_input_controller(const AdapterSession& session) {
    std::uintptr_t pawn = 0;
    std::uintptr_t controller = 0;
    // Starts as 1, meaning input is ignored, so only a byte actually read as 0 lets the controller
    // through.
    std::uint8_t ignored = 1;
    if (!read_field(session.start.game_player, offsets::kGamePlayerPawn, pawn) || pawn == 0 ||
        !read_field(pawn, offsets::kPawnController, controller) || controller == 0 ||
        !read_field(controller, offsets::kControllerIgnoreInput, ignored) || ignored != 0) {
        return 0;
    }
    return controller;
}

bool release_test_key(AdapterSession& session) {
    LaboratoryState& laboratory = session.laboratory;
    if (laboratory.held_key == 0) return true;
    // The release goes to the controller that got the press, not to the one active now.
    const bool released =
        key_call(session.start.image, laboratory, laboratory.held_key_controller, laboratory.held_key, false);
    if (released) session.counters.key_releases += 1;
    // Cleared even after a failed call, so a release is tried once and the next call returns true
    // with nothing held.
    laboratory.held_key = 0;
    laboratory.held_key_controller = 0;
    return released;
}

bool release_test_modifier(AdapterSession& session) {
    LaboratoryState& laboratory = session.laboratory;
    if (laboratory.held_modifier == 0) return true;
    const bool released = key_call(session.start.image, laboratory, laboratory.held_modifier_controller,
                                   laboratory.held_modifier, false);
    laboratory.held_modifier = 0;
    laboratory.held_modifier_controller = 0;
    return released;
}

bool release_laboratory_keys(AdapterSession& session) {
    // Both results are stored before they are combined; calling the functions inside the && would
    // skip the modifier when the key release fails.
    const bool key = release_test_key(session);
    const bool modifier = release_test_modifier(session);
    return key && modifier;
}

void laboratory_modifier_step(AdapterSession& session) {
    const LaboratoryState& laboratory = session.laboratory;
    if (laboratory.held_modifier == 0 || session.now_ns() < laboratory.modifier_release_ns) return;
    if (!release_test_modifier(session)) throw std::runtime_error("ERROR: test modifier release requires inspection");
}

void laboratory_input_step(AdapterSession& session) {
    if (!session.selection.selected) return;
    LaboratoryState& laboratory = session.laboratory;
    const std::int64_t now = session.now_ns();
    const exchange::TestCommand command = take_test_command();
    // Ids must rise: after command 5, another 5 or a 4 is ignored.
    if (command.id > laboratory.command.id) {
        // The old key is released before the new command is stored, because held_key has room for
        // one key only.
        if (!release_test_key(session)) throw std::runtime_error("ERROR: previous test key release failed");
        laboratory.command = command;
        // The duration is in seconds: 0.25 gives an end 250,000,000 ns after now.
        laboratory.command_end_ns = now + static_cast<std::int64_t>(command.duration * kNanosecondsPerSecond);
        session.counters.test_sequence = static_cast<std::uint64_t>(command.id);
        if (command.verb == exchange::TestVerb::key) {
            const std::uintptr_t controller = active_input_controller(session);
            if (controller == 0) throw std::runtime_error("ERROR: active gameplay input controller required");
            // Recorded before the press, so that a press that fails halfway can still be followed
            // by a release.
            laboratory.held_key = command.key;
            laboratory.held_key_controller = controller;
            if (!key_call(session.start.image, laboratory, controller, command.key, true)) {
                throw std::runtime_error("ERROR: test key press failed: " + laboratory.input_status);
            }
            session.counters.key_presses += 1;
        }
    }
    // Runs in the same tick as the press, so a key command with duration 0 is pressed and released
    // at once.
    if (laboratory.held_key != 0 && now >= laboratory.command_end_ns && !release_test_key(session)) {
        throw std::runtime_error("ERROR: test key release failed");
    }
    // Id 0 means no command has been taken yet. The end is exclusive, so a move with duration 0
    // feeds no input.
    if (laboratory.command.id != 0 && laboratory.command.verb == exchange::TestVerb::move &&
        now < laboratory.command_end_ns) {
        if (!add_movement_input(session, laboratory.command)) throw std::runtime_error("ERROR: test movement input failed");
        session.counters.input_calls += 1;
    }
}

}  // namespace tirramund::native
