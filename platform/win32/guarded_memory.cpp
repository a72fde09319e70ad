#include "platform/guarded_memory.hpp"

#include "platform/game_call.hpp"

namespace tirramund::platform {
namespace {

struct Copy {
    volatile unsigned char* destination;
    const volatile unsigned char* source;
    std::size_t size;
};

// A byte copy under the fault guard. ReadProcessMemory and WriteProcessMemory are not used: the
// latter lifts the protection of read-only pages, and neither reports faults the same way
// everywhere the module runs.
bool guarded_copy(void* destination, const void* source, std::size_t size) {
    Copy copy{static_cast<volatile unsigned char*>(destination), static_cast<const volatile unsigned char*>(source),
              size};
    return guarded_invoke(
        [](void* context) {
            const auto& c = *static_cast<Copy*>(context);
            for (std::size_t i = 0; i < c.size; ++i) c.destination[i] = c.source[i];
        },
        &copy);
}

}  // namespace

bool guarded_read(std::uintptr_t address, void* out, std::size_t size) {
    if (!guarded_range_acceptable(address, size)) return false;
    if (size == 0) return true;
    return guarded_copy(out, reinterpret_cast<const void*>(address), size);
}

bool guarded_write(std::uintptr_t address, const void* in, std::size_t size) {
    if (!guarded_range_acceptable(address, size)) return false;
    if (size == 0) return true;
    return guarded_copy(reinterpret_cast<void*>(address), in, size);
}

}  // namespace tirramund::platform
