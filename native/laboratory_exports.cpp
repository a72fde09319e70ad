// The laboratory exports: tirramund_test_axis, tirramund_test_modifier, tirramund_test_carry,
// tirramund_test_recruitment, tirramund_test_equipment and tirramund_test_combat. Each needs the game
// thread first, then reads its arguments in order, then checks the run.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "native/export_frame.hpp"
#include "native/game_calls.hpp"
#include "native/game_checks.hpp"
#include "native/game_layout_clan.hpp"
#include "native/game_layout_laboratory.hpp"
#include "native/laboratory_input.hpp"
#include "native/laboratory_keys.hpp"
#include "native/native_state.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
using F = layout::GameFunctionId;

constexpr std::int64_t kMaxAxisValue = 100000;
// Axis values arrive as integers in thousandths: 1500 becomes 1.5, and the limit of 100000 becomes
// 100.0.
constexpr float kAxisValueScale = 1000.0f;
// A fixed frame time passed with each axis call; nothing is measured.
constexpr float kAxisDeltaSeconds = 1.0f / 30.0f;
constexpr std::int64_t kMaxModifierDurationMs = 5000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// The game thread, checked before any argument is read.
GameImage game_thread_image() {
    // The identity check comes first because the thread check works on the image it returns.
    // Either one ends the export by throwing.
    const GameImage image = image_identity();
    require_game_thread(image);
    return image;
}

// The controller of the local character, 0 when there is none.
std::uintptr_t local_controller(const AdapterSession& session) {
    std::uintptr_t controller = 0;
    const std::uintptr_t character = session.presentation.local_character;
    // A failed read gives 0 as well, so callers have a single case to test for.
    if (character == 0 || !read_field(character, offsets::kPawnController, controller)) return 0;
    return controller;
}

std::string test_axis_body(LuaArguments& args) {
    game_thread_image();
    const std::int64_t axis = args.integer();
    const std::int64_t value = args.integer();
    AdapterSession* session = running_session();
    // The null test must stay first. The axis test also protects the lookup below, where axis
    // indexes the table of key offsets.
    if (session == nullptr || (axis != 0 && axis != 1) || value < -kMaxAxisValue || value > kMaxAxisValue) {
        fail("ERROR: bounded active test input required");
    }
    const std::uintptr_t controller = local_controller(*session);
    KeyValue key{};
    // Without a controller the key is not copied at all, so no metadata reference is taken for a
    // call that will not be made. The case is folded into unreadable and shares its message.
    const KeyCopy copy = controller != 0
                             ? copy_key_value(session->start.image, layout::kTestAxisKeyRvas[axis], key)
                             : KeyCopy::unreadable;
    if (copy == KeyCopy::unreadable) fail("ERROR: test controller required");
    if (copy == KeyCopy::metadata_dead) fail("ERROR: test axis metadata required");
    bool handled = false;
    if (!platform::guarded_call(game_function_as<layout::signatures::InputAxis>(session->start.image, F::input_axis),
                                handled, controller, static_cast<const void*>(key.data()),
                                static_cast<float>(value) / kAxisValueScale, kAxisDeltaSeconds, 1, false)) {
        fail("ERROR: test axis access fault");
    }
    // Both texts report a call that went through; they differ only in the flag the game returned.
    return handled ? "OK axis handled" : "OK axis submitted";
}

std::string test_modifier_body(LuaArguments& args) {
    game_thread_image();
    const std::int64_t modifier = args.integer();
    const std::int64_t duration_ms = args.integer();
    AdapterSession* session = running_session();
    if (session == nullptr || (modifier != 0 && modifier != 1) || duration_ms < 0 ||
        duration_ms > kMaxModifierDurationMs) {
        fail("ERROR: active modifier test with duration 0..5000 required");
    }
    // The state has room for one held modifier, so an earlier one is dealt with before a new press
    // could overwrite its record. If that fails, nothing new is pressed. This also makes a
    // duration of 0 a plain release request, which needs no controller.
    if (!release_test_modifier(*session)) fail("ERROR: test modifier release requires inspection");
    if (duration_ms == 0) return "OK released";
    const std::uintptr_t controller = local_controller(*session);
    if (controller == 0) fail("ERROR: test controller required");
    LaboratoryState& laboratory = session->laboratory;
    const char key = layout::kTestModifierKeys[modifier];
    if (!key_call(session->start.image, laboratory, controller, key, true)) {
        // Never pressed, so there is nothing for the tick to release.
        fail("ERROR: test modifier press requires inspection");
    }
    // Recorded only after the press worked. The controller is kept with the key, so the release
    // can go to the one that got the press even if the local character changes meanwhile.
    laboratory.held_modifier = key;
    laboratory.held_modifier_controller = controller;
    // The export returns at once and only sets the due time: 250 ms adds 250,000,000 ns. The 5000
    // ms limit keeps the product far inside 64 bits.
    laboratory.modifier_release_ns = session->now_ns() + duration_ms * kNanosecondsPerMillisecond;
    return "OK pressed";
}

}  // namespace
}  // namespace tirramund::native

// These lines stand outside the namespace, hence the full names. The bodies have internal linkage,
// so other source files cannot name them directly.
TIRRAMUND_LUA_EXPORT(tirramund_test_axis, tirramund::native::test_axis_body)
TIRRAMUND_LUA_EXPORT(tirramund_test_modifier, tirramund::native::test_modifier_body)
