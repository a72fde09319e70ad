/*
 * Compares the first bytes of game functions in the mapped image with the bytes pinned for the
 * build profile. code_identity_matches decides for one function, first_code_mismatch runs it over
 * a group in table order, and the require_code_identity overloads turn a mismatch into an
 * exception. The tables below pair each function with the message reported when it differs.
 */
#include "native/identity/code_identity.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

using F = layout::GameFunctionId;

// Functions of one area share a text, so these messages name the area that failed and not the
// single function.
constexpr std::string_view kTimeCycle = "ERROR: original time cycle code identity required";
constexpr std::string_view kCombat = "ERROR: original combat code identity required";
constexpr std::string_view kTransformAndTick = "ERROR: transform and tick code identity required";
constexpr std::string_view kBotFollowing = "ERROR: bot following code identity required";

// Row order decides which message is reported when several functions differ: with both
// time_cycle_checked and hud_draw changed, the time cycle text wins. Keep the array size equal to
// the number of rows, as a larger size would add a value-initialised entry with an empty message.
constexpr std::array<CodeIdentityEntry, 16> kHookGroup = {{
    {F::world_tick, "ERROR: original UWorld::Tick code identity required"},
    {F::pre_update_animation, "ERROR: original PreUpdateAnimation code identity required"},
    {F::finalize_bone_transform, "ERROR: original FinalizeBoneTransform code identity required"},
    {F::audio_play, "ERROR: original audio code identity required"},
    {F::time_cycle_sleep_request, kTimeCycle},
    {F::time_cycle_sleep_end, kTimeCycle},
    {F::time_cycle_checked, kTimeCycle},
    {F::recruitment_convert, "ERROR: original recruitment code identity required"},
    {F::hud_draw, "ERROR: original HUD code identity required"},
    {F::combat_encounter_step, kCombat},
    {F::combat_damage, kCombat},
    {F::combat_suppressible, kCombat},
    {F::combat_query, kCombat},
    {F::combat_replicated, kCombat},
    {F::combat_set_health, kCombat},
    {F::combat_encounter, kCombat},
}};

constexpr std::array<CodeIdentityEntry, 16> kStartGroup = {{
    {F::get_member_character, "ERROR: GetMemberCharacter code identity required"},
    {F::move_actor, kTransformAndTick},
    {F::teleport_actor, kTransformAndTick},
    {F::set_actor_tick_enabled, kTransformAndTick},
    {F::is_actor_tick_enabled, kTransformAndTick},
    {F::quat_to_rotator, kTransformAndTick},
    {F::set_update_enabled, kTransformAndTick},
    {F::add_movement_input, kTransformAndTick},
    {F::input_key, kTransformAndTick},
    {F::set_logic_enabled, kTransformAndTick},
    {F::set_component_tick_enabled, kTransformAndTick},
    {F::is_component_tick_enabled, kTransformAndTick},
    {F::bot_follow, kBotFollowing},
    {F::bot_checked, kBotFollowing},
    {F::pickup_task, kBotFollowing},
    {F::hand_slot_item, kBotFollowing},
}};

// Evaluated at compile time. A function of identity width 0 has no bytes to compare and
// code_identity_matches refuses it, so one such row would keep its whole group from ever passing.
constexpr bool groups_are_checked_functions() {
    for (const auto& entry : kHookGroup) {
        if (layout::game_function(entry.function).identity_width == 0) return false;
    }
    for (const auto& entry : kStartGroup) {
        if (layout::game_function(entry.function).identity_width == 0) return false;
    }
    return true;
}
static_assert(groups_are_checked_functions());

}  // namespace

std::span<const CodeIdentityEntry> hook_code_group() { return kHookGroup; }
std::span<const CodeIdentityEntry> start_code_group() { return kStartGroup; }

bool code_identity_matches(const GameImage& image, layout::GameFunctionId function, const PinnedIdentity& pinned) {
    const auto& info = layout::game_function(function);
    const PinnedBytes& expected = pinned_code(pinned, function);
    const std::size_t width = info.identity_width;
    // The pinned width must equal the layout's, so an entry pinned over another width is refused
    // and not compared in part.
    if (width == 0 || expected.source == PinnedSource::real_build_pending || expected.width != width) return false;
    // Checking the RVA first keeps the subtraction from wrapping, and subtracting avoids an
    // overflowing rva + width. With size 0x1000 and RVA 0xFF8, 8 bytes remain, so a width of 12 is
    // refused.
    if (info.rva >= image.size || image.size - info.rva < width) return false;
    // Sized for the widest identity, like the pinned bytes; no function's width may exceed that
    // maximum.
    std::array<std::uint8_t, layout::kMaxCodeIdentityWidth> actual{};
    if (!platform::guarded_read(image.address(info.rva), actual.data(), width)) return false;
    return std::equal(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(width), expected.bytes.begin());
}

std::string_view first_code_mismatch(const GameImage& image, std::span<const CodeIdentityEntry> group,
                                     const PinnedIdentity& pinned) {
    for (const auto& entry : group) {
        if (!code_identity_matches(image, entry.function, pinned)) return entry.mismatch_message;
    }
    return {};
}

void require_code_identity(const GameImage& image, std::span<const CodeIdentityEntry> group,
                           const PinnedIdentity& pinned) {
    const std::string_view mismatch = first_code_mismatch(image, group, pinned);
    // Empty means that all entries matched, so a table row must never have an empty message: its
    // mismatch would pass unnoticed.
    if (!mismatch.empty()) throw std::runtime_error(std::string(mismatch));
}

void require_code_identity(const GameImage& image, layout::GameFunctionId function,
                           std::string_view mismatch_message, const PinnedIdentity& pinned) {
    if (!code_identity_matches(image, function, pinned)) throw std::runtime_error(std::string(mismatch_message));
}

}  // namespace tirramund::native
