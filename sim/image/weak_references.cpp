/*
 * Turns an object address into an index in one process-wide list and stores it with a fixed
 * serial; resolving checks the pair against the list and then reads the object's first word. The
 * list only grows and never reuses an index, so a stored reference keeps naming the same address
 * after the object is retired.
 */
#include "sim/image/weak_references.hpp"

#include <mutex>
#include <unordered_map>
#include <stdexcept>
#include <vector>

#include "sim/image/game_image.hpp"
#include "sim/image/object_arena.hpp"

namespace tirramund::sim {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::uintptr_t> objects{0};  // by index; index 0 reserved
    std::unordered_map<std::uintptr_t, std::int32_t> index_of;
};

Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

constexpr std::int32_t kSerial = 1;

bool is_live(std::uintptr_t object) {
    const GameImage* image = published_game_image();
    return image != nullptr && image->contains(get<std::uintptr_t>(object));
}

}  // namespace

void put_weak_reference(std::uintptr_t address, std::uintptr_t object) {
    Registry& table = registry();
    std::int32_t index = 0;
    {
        std::lock_guard lock(table.mutex);
        if (const auto found = table.index_of.find(object); found != table.index_of.end()) {
            index = found->second;
        } else if (object != 0) {
            // The reserved entry counts too, so at most 65535 objects can be registered.
            if (table.objects.size() >= kMaxWeakObjects) throw std::length_error("stand-in weak object table full");
            table.objects.push_back(object);
            index = static_cast<std::int32_t>(table.objects.size() - 1);
            table.index_of.emplace(object, index);
        }
    }
    put<std::int32_t>(address, index);
    // Null was never registered, so it is written as index 0 with serial 0.
    put<std::int32_t>(address + 4, index == 0 ? 0 : kSerial);
}

std::uintptr_t resolve_weak_reference(std::uintptr_t address) {
    const auto index = get<std::int32_t>(address);
    const auto serial = get<std::int32_t>(address + 4);
    std::uintptr_t object = 0;
    {
        Registry& table = registry();
        std::lock_guard lock(table.mutex);
        if (index <= 0 || static_cast<std::size_t>(index) >= table.objects.size() || serial != kSerial) return 0;
        object = table.objects[static_cast<std::size_t>(index)];
    }
    // A retired object's first word is 0, which lies outside the image, so it resolves to null.
    // Its memory must still be readable here.
    return is_live(object) ? object : 0;
}

}  // namespace tirramund::sim
