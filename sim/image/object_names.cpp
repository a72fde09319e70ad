#include "sim/image/object_names.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "sim/engine/engine_string.hpp"

namespace tirramund::sim {
namespace {


struct Names {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::u16string> paths;
    std::unordered_set<void*> strings;  // handed out, not yet freed
};

// Path name strings get a capacity of the next multiple of this above their length.
constexpr std::size_t kPathNameCapacityStep = 16;

Names& names() {
    static Names* const instance = new Names;  // outlives threads that may still call the game
    return *instance;
}

engine::EngineString* TIRRAMUND_GAME_ABI path_name_body(std::uintptr_t object, engine::EngineString* out,
                                                        std::uintptr_t) {
    const std::u16string path = path_name(object);
    const std::size_t units = path.size() + 1;
    // The engine's allocator hands out more than asked for: the capacity is rounded up.
    const std::size_t capacity = (units + kPathNameCapacityStep) / kPathNameCapacityStep * kPathNameCapacityStep;
    auto* data = static_cast<char16_t*>(std::calloc(capacity, sizeof(char16_t)));
    if (data == nullptr) {
        *out = engine::EngineString{nullptr, 0, 0};
        return out;
    }
    std::memcpy(data, path.c_str(), units * sizeof(char16_t));
    {
        Names& table = names();
        std::lock_guard lock(table.mutex);
        table.strings.insert(data);
    }
    out->data = data;
    out->length = static_cast<std::int32_t>(units);
    out->capacity = static_cast<std::int32_t>(capacity);
    return out;
}

// Frees what the engine allocated; other pointers are not the stand-in's to free and are left alone.
void TIRRAMUND_GAME_ABI free_body(void* memory) {
    if (memory == nullptr) return;
    Names& table = names();
    std::lock_guard lock(table.mutex);
    if (table.strings.erase(memory) != 0) std::free(memory);
}

}  // namespace

void set_path_name(std::uintptr_t object, const std::u16string& path) {
    if (path.size() > kMaxPathNameLength) throw std::length_error("stand-in path name too long");
    Names& table = names();
    std::lock_guard lock(table.mutex);
    table.paths[object] = path;
}

std::u16string path_name(std::uintptr_t object) {
    Names& table = names();
    std::lock_guard lock(table.mutex);
    const auto found = table.paths.find(object);
    return found != table.paths.end() && object != 0 ? found->second : std::u16string(kNoPathName);
}

std::size_t live_engine_strings() {
    Names& table = names();
    std::lock_guard lock(table.mutex);
    return table.strings.size();
}

void install_object_name_functions(GameImage& image) {
    image.set_body<GameFunctionId::path_name>(&path_name_body);
    image.set_body<GameFunctionId::free_memory>(&free_body);
}

}  // namespace tirramund::sim
