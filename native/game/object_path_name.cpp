/*
 * Lets the game build an object's path name, copies its characters into a string the module owns,
 * then hands the buffer back to the game's free function, with each step guarded.
 */
#include "native/game/object_path_name.hpp"

#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {

std::u16string object_path_name(const GameCalls& game, std::uintptr_t object, std::size_t max_characters) {
    namespace sig = layout::signatures;
    using F = layout::GameFunctionId;
    const auto path_name = game_function_as<sig::PathName>(game.image(), F::path_name);
    const auto free_memory = game_function_as<sig::FreeMemory>(game.image(), F::free_memory);
    layout::EngineString text{nullptr, 0, 0};
    layout::EngineString* result = nullptr;
    if (object == 0 || !platform::guarded_call(path_name, result, object, &text, std::uintptr_t{0})) return {};
    std::u16string units;
    const std::int64_t length = text.length;  // units, terminator included
    // The length comes from game memory, so it is bounded before it sizes anything. It counts the
    // terminator: 5 gives 4 units and needs max_characters of at least 4, while 1 is an empty
    // name.
    if (text.data != nullptr && length >= 2 && static_cast<std::uint64_t>(length - 1) <= max_characters) {
        units.resize(static_cast<std::size_t>(length - 1));
        if (!platform::guarded_read(reinterpret_cast<std::uintptr_t>(text.data), units.data(),
                                    units.size() * sizeof(char16_t))) {
            units.clear();
        }
    }
    // Also reached when the name was too long or its read faulted, since the buffer is the game's
    // either way.
    if (text.data != nullptr) platform::guarded_call(free_memory, static_cast<void*>(text.data));
    return units;
}

}  // namespace tirramund::native
