// The hooked game functions as the game calls them: each detour takes the whole argument list the
// game passes (compared register by register with the stand-in's books, then called with it), and a
// hook installation that fails part way leaves every detour reaching the game's original code.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "native/game/detour_table.hpp"
#include "native/game/detours.hpp"
#include "native/module/hooks.hpp"
#include "native/session/native_state.hpp"
#include "sim/engine/signatures.hpp"
#include "sim/image/game_image.hpp"

namespace {

namespace native = tirramund::native;
namespace sim = tirramund::sim;
namespace engine = tirramund::sim::engine;
namespace platform = tirramund::platform;
using engine::GameFunctionId;
using native::Hook;

// How an argument or result travels in the Windows x64 convention: a floating-point register or an
// integer one, and how many bytes of it count.
struct Passing {
    bool floating;
    std::size_t bytes;
    constexpr bool operator==(const Passing&) const = default;
};
template <class T>
constexpr Passing passing() {
    if constexpr (std::is_void_v<T>) return {false, 0};
    else return {std::is_floating_point_v<T>, sizeof(T)};
}
template <class Function>
struct Registers;
template <class Result, class... Args>
struct Registers<platform::GameFunction<Result, Args...>> {
    static constexpr Passing result = passing<Result>();
    static constexpr std::array<Passing, sizeof...(Args)> args = {passing<Args>()...};
};
template <class Detour, class Game>
constexpr bool same_registers() {
    using D = Registers<Detour>;
    using G = Registers<Game>;
    if (D::result != G::result || D::args.size() != G::args.size()) return false;
    for (std::size_t i = 0; i < D::args.size(); ++i) {
        if (D::args[i] != G::args[i]) return false;
    }
    return true;
}

// Each hook's detour against the game function it replaces.
#define SAME_REGISTERS(detour, function) \
    static_assert(same_registers<decltype(&native::detour), engine::FunctionType<GameFunctionId::function>>(), #detour)
SAME_REGISTERS(world_tick_detour, world_tick);
SAME_REGISTERS(pre_update_animation_detour, pre_update_animation);
SAME_REGISTERS(finalize_bone_transform_detour, finalize_bone_transform);
SAME_REGISTERS(hud_draw_detour, hud_draw);
SAME_REGISTERS(combat_phase_detour, combat_encounter_step);
SAME_REGISTERS(combat_damage_detour, combat_damage);
SAME_REGISTERS(combat_start_detour, combat_suppressible);
SAME_REGISTERS(attack_check_detour, combat_query);
SAME_REGISTERS(engage_detour, combat_replicated);
SAME_REGISTERS(combat_confirm_detour, combat_encounter);
SAME_REGISTERS(audio_detour, audio_play);
SAME_REGISTERS(sleep_request_detour, time_cycle_sleep_request);
SAME_REGISTERS(sleep_end_detour, time_cycle_sleep_end);
#undef SAME_REGISTERS

// The pairs above, by hook: each hook must replace that same function of the stand-in's books.
constexpr std::array<GameFunctionId, native::kHookCount> kReplaced = {
    GameFunctionId::world_tick,          GameFunctionId::pre_update_animation, GameFunctionId::finalize_bone_transform,
    GameFunctionId::hud_draw,            GameFunctionId::combat_encounter_step, GameFunctionId::combat_damage,
    GameFunctionId::combat_suppressible, GameFunctionId::combat_query,         GameFunctionId::combat_replicated,
    GameFunctionId::combat_encounter,    GameFunctionId::audio_play,           GameFunctionId::time_cycle_sleep_request,
    GameFunctionId::time_cycle_sleep_end};

TEST(Detours, EachReplacesTheFunctionItsSignatureWasComparedWith) {
    for (const native::DetourEntry& entry : native::detour_entries()) {
        const auto found = sim::GameImage::function_at(native::layout::game_function(entry.function).rva);
        ASSERT_TRUE(found.has_value()) << native::layout::game_function(entry.function).name;
        EXPECT_EQ(*found, kReplaced[static_cast<std::size_t>(entry.hook)])
            << native::layout::game_function(entry.function).name;
    }
}

// A game function body that keeps the arguments it got.
template <class Function>
struct Recorder;
template <class Result, class... Args>
struct Recorder<platform::GameFunction<Result, Args...>> {
    static inline std::tuple<Args...> last{};
    static inline int calls = 0;
    static Result TIRRAMUND_GAME_ABI body(Args... args) {
        last = std::tuple<Args...>(args...);
        ++calls;
        if constexpr (!std::is_void_v<Result>) return static_cast<Result>(0x5A);
    }
};

// A distinct argument value of each position (pointer-sized values name no memory a detour reads
// while the adapter is not running).
template <class T>
T sample(std::size_t position) {
    if constexpr (std::is_same_v<T, bool>) return true;
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(1.25 + static_cast<double>(position));
    else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(static_cast<std::uintptr_t>(0x7E5700001000 + 0x1000 * position));
    } else {
        return static_cast<T>(0x7E57000000000000ull + 0x11 * (position + 1));
    }
}

// Calls hook's detour the way the game calls function id, and checks the game function got it all.
template <GameFunctionId id>
void check_pass_through(Hook hook) {
    using Game = engine::FunctionType<id>;
    using Record = Recorder<Game>;
    native::set_trampoline(hook, reinterpret_cast<void*>(&Record::body));
    const auto detour = reinterpret_cast<Game>(native::detour_entries()[static_cast<std::size_t>(hook)].detour);
    const int before = Record::calls;
    const auto args = [&]<std::size_t... i>(std::index_sequence<i...>) {
        return std::tuple<std::tuple_element_t<i, decltype(Record::last)>...>(
            sample<std::tuple_element_t<i, decltype(Record::last)>>(i)...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(Record::last)>>{});
    if constexpr (std::is_void_v<decltype(std::apply(detour, args))>) {
        std::apply(detour, args);
    } else {
        EXPECT_EQ(std::apply(detour, args), static_cast<decltype(std::apply(detour, args))>(0x5A))
            << engine::game_function(id).name;
    }
    EXPECT_EQ(Record::calls, before + 1) << engine::game_function(id).name;
    EXPECT_TRUE(Record::last == args) << engine::game_function(id).name << ": an argument was lost or changed";
}

TEST(Detours, WhileTheAdapterIsStoppedEachPassesTheGamesWholeArgumentList) {
    ASSERT_FALSE(native::module_state().running.load());
    [&]<std::size_t... i>(std::index_sequence<i...>) {
        (check_pass_through<kReplaced[i]>(static_cast<Hook>(i)), ...);
    }(std::make_index_sequence<native::kHookCount>{});
}

// The stand-in's own body of a hooked function, to see where a detour's call ends up.
int g_original_calls = 0;
void TIRRAMUND_GAME_ABI original_bones(std::uintptr_t) { ++g_original_calls; }

TEST(HookInstallation, AFailurePartWayLeavesEveryDetourReachingTheOriginalCode) {
    sim::GameImage image;
    const native::GameImage record{image.base(), image.size()};
    image.set_body<GameFunctionId::finalize_bone_transform>(&original_bones);
    const auto& entries = native::detour_entries();
    // The fifth hook's slot holds nothing to call: creating that hook fails.
    image.set_function_body(kReplaced[4], nullptr);
    ASSERT_EQ(native::install_hooks(record), native::kHookCreationFailed);
    EXPECT_FALSE(native::module_state().hooks_installed);

    for (std::size_t i = 0; i < 4; ++i) {
        const auto target = image.function_address(kReplaced[i]);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(native::trampoline(entries[i].hook)), target)
            << "hook " << i + 1 << " still calls through a trampoline of its removed hook";
    }
    // A call already on its way into the detour reaches the function's original code, not a
    // trampoline the detour engine may have freed with the hook.
    native::finalize_bone_transform_detour(0x1000);
    EXPECT_EQ(g_original_calls, 1);
    // And the game's own calls no longer meet the detour at all.
    image.call<GameFunctionId::finalize_bone_transform>(std::uintptr_t{0x1000});
    EXPECT_EQ(g_original_calls, 2);
}

}  // namespace
