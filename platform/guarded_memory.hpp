#pragma once
// Reads and writes of game memory that turn any access fault into a false result.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tirramund::platform {

// Addresses below this are never touched: they are null pointers plus small offsets, never objects.
inline constexpr std::uintptr_t kLowestGuardedAddress = 0x10000;

// True when [address, address + size) starts at or above the lowest guarded address and does not
// wrap around the address space. A zero size is accepted (nothing is touched).
constexpr bool guarded_range_acceptable(std::uintptr_t address, std::size_t size) {
    return address >= kLowestGuardedAddress && address + size >= address;
}

// Copies size bytes at address into out. False, without touching out, when the range is not
// acceptable; false when any byte of it cannot be read (out may then be partly written).
bool guarded_read(std::uintptr_t address, void* out, std::size_t size);

// Copies size bytes from in to address. False when the range is not acceptable or any byte of it
// cannot be written (a partial write is then possible).
bool guarded_write(std::uintptr_t address, const void* in, std::size_t size);

// Reads one trivially copyable value.
template <class T>
bool guarded_read_value(std::uintptr_t address, T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    if (!guarded_read(address, &value, sizeof value)) return false;
    out = value;
    return true;
}

// Writes one trivially copyable value.
template <class T>
bool guarded_write_value(std::uintptr_t address, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return guarded_write(address, &value, sizeof value);
}

}  // namespace tirramund::platform
