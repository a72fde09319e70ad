// Slot-swap detour engine. A hookable target starts with `jmp qword ptr [rip+disp32]` (FF 25 disp32)
// followed by padding; every call of the target goes through the pointer slot the jump names. A hook
// swaps that slot: enabled it holds the detour, disabled the original pointer, which is also the
// trampoline. Nothing is ever copied or relocated, so a trampoline stays valid for the process.

#include "platform/detours.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace tirramund::platform {
namespace {

constexpr std::uint8_t kJumpOpcode = 0xFF;
constexpr std::uint8_t kJumpModRm = 0x25;  // jmp [rip+disp32]
constexpr std::size_t kJumpLength = 6;
// Bytes after the jump that must be padding, so a real function that merely begins with an
// indirect jump and continues with code is not taken for a slot thunk.
constexpr std::size_t kPaddingLength = 2;
constexpr std::uint8_t kPaddingInt3 = 0xCC;
constexpr std::uint8_t kPaddingNop = 0x90;
// Hooks the engine can hold at once; the module needs 13.
constexpr std::size_t kMaxDetours = 64;

struct Hook {
    std::uintptr_t target = 0;
    std::uintptr_t* slot = nullptr;
    std::uintptr_t original = 0;
    std::uintptr_t detour = 0;
    bool enabled = false;
};

struct Engine {
    std::mutex mutex;
    bool initialized = false;
    std::array<Hook, kMaxDetours> hooks{};
};

Engine& engine() {
    static Engine instance;
    return instance;
}

// Own-process copies through the kernel: an unmapped or protected range fails instead of faulting.
bool read_own(std::uintptr_t address, void* out, std::size_t size) {
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool write_own(std::uintptr_t address, const void* data, std::size_t size) {
    iovec local{const_cast<void*>(data), size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return process_vm_writev(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

Hook* find(Engine& state, std::uintptr_t target) {
    for (Hook& hook : state.hooks) {
        if (hook.target == target) return &hook;
    }
    return nullptr;
}

bool is_padding(std::uint8_t byte) { return byte == kPaddingInt3 || byte == kPaddingNop; }

std::atomic_ref<std::uintptr_t> slot_of(const Hook& hook) { return std::atomic_ref<std::uintptr_t>(*hook.slot); }

}  // namespace

DetourStatus detours_initialize() {
    Engine& state = engine();
    std::lock_guard lock(state.mutex);
    if (state.initialized) return DetourStatus::already_initialized;
    state.initialized = true;
    return DetourStatus::ok;
}

DetourStatus detour_create(void* target, void* detour, void** trampoline) {
    Engine& state = engine();
    std::lock_guard lock(state.mutex);
    if (!state.initialized) return DetourStatus::not_initialized;
    const auto target_address = reinterpret_cast<std::uintptr_t>(target);
    const auto detour_address = reinterpret_cast<std::uintptr_t>(detour);
    if (target_address == 0 || detour_address == 0 || trampoline == nullptr) return DetourStatus::not_executable;
    if (find(state, target_address) != nullptr) return DetourStatus::already_created;

    std::array<std::uint8_t, kJumpLength + kPaddingLength> prologue{};
    std::uint8_t detour_byte = 0;
    if (!read_own(target_address, prologue.data(), prologue.size()) ||
        !read_own(detour_address, &detour_byte, 1)) {
        return DetourStatus::not_executable;
    }
    if (prologue[0] != kJumpOpcode || prologue[1] != kJumpModRm) return DetourStatus::unsupported;
    for (std::size_t i = kJumpLength; i < prologue.size(); ++i) {
        if (!is_padding(prologue[i])) return DetourStatus::unsupported;
    }
    std::int32_t displacement = 0;
    std::memcpy(&displacement, prologue.data() + 2, sizeof displacement);
    const std::uintptr_t slot_address =
        target_address + kJumpLength + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
    // The slot is swapped with single atomic stores, which needs natural alignment.
    if (slot_address % alignof(std::uintptr_t) != 0) return DetourStatus::unsupported;

    std::uintptr_t original = 0;
    if (!read_own(slot_address, &original, sizeof original)) return DetourStatus::not_executable;
    // Proves the slot writable without changing it, so enabling later cannot fault.
    if (!write_own(slot_address, &original, sizeof original)) return DetourStatus::memory_protect;
    std::uint8_t original_byte = 0;
    if (original == 0 || !read_own(original, &original_byte, 1)) return DetourStatus::not_executable;

    Hook* free_hook = find(state, 0);
    if (free_hook == nullptr) return DetourStatus::memory_alloc;
    *free_hook = Hook{target_address, reinterpret_cast<std::uintptr_t*>(slot_address), original, detour_address, false};
    *trampoline = reinterpret_cast<void*>(original);
    return DetourStatus::ok;
}

DetourStatus detour_enable(void* target) {
    Engine& state = engine();
    std::lock_guard lock(state.mutex);
    if (!state.initialized) return DetourStatus::not_initialized;
    Hook* hook = find(state, reinterpret_cast<std::uintptr_t>(target));
    if (hook == nullptr || target == nullptr) return DetourStatus::not_created;
    if (hook->enabled) return DetourStatus::enabled;
    std::uintptr_t expected = hook->original;
    // Someone else re-pointed the slot since creation: leave their pointer alone.
    if (!slot_of(*hook).compare_exchange_strong(expected, hook->detour)) return DetourStatus::unknown;
    hook->enabled = true;
    return DetourStatus::ok;
}

DetourStatus detour_disable(void* target) {
    Engine& state = engine();
    std::lock_guard lock(state.mutex);
    if (!state.initialized) return DetourStatus::not_initialized;
    Hook* hook = find(state, reinterpret_cast<std::uintptr_t>(target));
    if (hook == nullptr || target == nullptr) return DetourStatus::not_created;
    if (!hook->enabled) return DetourStatus::disabled;
    std::uintptr_t expected = hook->detour;
    if (!slot_of(*hook).compare_exchange_strong(expected, hook->original)) return DetourStatus::unknown;
    hook->enabled = false;
    return DetourStatus::ok;
}

DetourStatus detour_remove(void* target) {
    Engine& state = engine();
    std::lock_guard lock(state.mutex);
    if (!state.initialized) return DetourStatus::not_initialized;
    Hook* hook = find(state, reinterpret_cast<std::uintptr_t>(target));
    if (hook == nullptr || target == nullptr) return DetourStatus::not_created;
    if (hook->enabled) {
        std::uintptr_t expected = hook->detour;
        if (!slot_of(*hook).compare_exchange_strong(expected, hook->original)) return DetourStatus::unknown;
    }
    *hook = Hook{};
    return DetourStatus::ok;
}

}  // namespace tirramund::platform
