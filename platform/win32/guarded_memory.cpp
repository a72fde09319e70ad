#include "platform/guarded_memory.hpp"

#include <windows.h>

#include "platform/game_call.hpp"

namespace tirramund::platform {
namespace {

struct Copy {
    void* destination;
    const void* source;
    std::size_t size;
};

}  // namespace

bool guarded_read(std::uintptr_t address, void* out, std::size_t size) {
    if (!guarded_range_acceptable(address, size)) return false;
    if (size == 0) return true;
    // Reading the own process through the kernel reports an unreadable page as failure, not a fault.
    SIZE_T read = 0;
    return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(address), out, size, &read) != 0 &&
           read == size;
}

bool guarded_write(std::uintptr_t address, const void* in, std::size_t size) {
    if (!guarded_range_acceptable(address, size)) return false;
    if (size == 0) return true;
    // WriteProcessMemory would lift the protection of read-only pages; a plain copy under the fault
    // guard fails on them instead, as a write of game memory should.
    Copy copy{reinterpret_cast<void*>(address), in, size};
    return guarded_invoke(
        [](void* context) {
            const auto& c = *static_cast<Copy*>(context);
            auto* destination = static_cast<volatile unsigned char*>(c.destination);
            const auto* source = static_cast<const unsigned char*>(c.source);
            for (std::size_t i = 0; i < c.size; ++i) destination[i] = source[i];
        },
        &copy);
}

}  // namespace tirramund::platform
