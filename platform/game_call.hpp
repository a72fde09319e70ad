#pragma once
// Calls of game functions: the game's calling convention and a guard that turns an access fault
// inside the called code into a false result.

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

// Game functions follow the Windows x64 calling convention; elsewhere GCC and Clang are told so.
#if defined(_WIN32)
#define TIRRAMUND_GAME_ABI
#else
#define TIRRAMUND_GAME_ABI __attribute__((ms_abi))
#endif

namespace tirramund::platform {

// A game function pointer: GameFunction<std::uint64_t, void*, int> is
// `std::uint64_t (*)(void*, int)` with the game's calling convention.
template <class Result, class... Args>
using GameFunction = Result(TIRRAMUND_GAME_ABI*)(Args...);

// Runs body(context) under the fault guard. False when an access fault happened inside it (the
// body was then abandoned where it faulted); true when it returned normally. Guards nest.
// Nothing that needs destruction may be created by body between the guard and a possible fault:
// an abandoned body runs no destructors.
bool guarded_invoke(void (*body)(void* context), void* context);

// Calls a game function through the guard. Arguments must be trivially copyable (pointers,
// integers, floats), because a fault abandons the call without unwinding.
template <class Result, class... Params, class... Args>
bool guarded_call(GameFunction<Result, Params...> function, Result& result, Args... args) {
    static_assert((std::is_trivially_copyable_v<Params> && ...));
    static_assert(std::is_trivially_copyable_v<Result>);
    struct Call {
        GameFunction<Result, Params...> function;
        std::tuple<Params...> args;
        Result result;
    } call{function, std::tuple<Params...>(static_cast<Params>(args)...), Result{}};
    const bool ok = guarded_invoke(
        [](void* context) {
            auto& c = *static_cast<Call*>(context);
            c.result = std::apply(c.function, c.args);
        },
        &call);
    if (ok) result = call.result;
    return ok;
}

// As above, for functions without a result.
template <class... Params, class... Args>
bool guarded_call(GameFunction<void, Params...> function, Args... args) {
    static_assert((std::is_trivially_copyable_v<Params> && ...));
    struct Call {
        GameFunction<void, Params...> function;
        std::tuple<Params...> args;
    } call{function, std::tuple<Params...>(static_cast<Params>(args)...)};
    return guarded_invoke(
        [](void* context) {
            auto& c = *static_cast<Call*>(context);
            std::apply(c.function, c.args);
        },
        &call);
}

// The function of the given type at an address (image base + offset).
template <class Result, class... Params>
GameFunction<Result, Params...> game_function_at(std::uintptr_t address) {
    return reinterpret_cast<GameFunction<Result, Params...>>(address);
}

}  // namespace tirramund::platform
