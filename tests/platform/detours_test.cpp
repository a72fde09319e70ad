// The slot-swap detour engine against real slot thunks laid out in a read-write-execute mapping.

#include "platform/detours.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

using tirramund::platform::DetourStatus;
namespace platform = tirramund::platform;

using Function = int (*)(int);

// The three functions give results that tell the path taken. For the input 1 the original gives 2,
// while the detour calling through the trampoline gives (1 + 1) * 100 = 200.
int original_function(int value) { return value + 1; }
int other_function(int value) { return value - 1; }

// The detour is a plain function pointer and can carry no state, so the trampoline reaches it
// through this global. It must be set before the hook is enabled, or the detour would call null.
Function g_trampoline = nullptr;
int detour_function(int value) { return g_trampoline(value) * 100; }

// Room for the 6-byte jump and the tail bytes behind it; the rest stays filled with int3.
constexpr std::size_t kThunkSize = 16;

// Two pages: slot thunks on the first (one per 16 bytes), their pointer slots on the second.
class ThunkPage {
public:
    // One mapping holds both pages because the jump reaches its slot by a 32-bit offset. The tests
    // share a process, so the engine may already be initialised by an earlier one, and both
    // answers are accepted.
    ThunkPage() {
        page_size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        memory_ = static_cast<std::uint8_t*>(
            mmap(nullptr, page_size_ * 2, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (memory_ == MAP_FAILED) memory_ = nullptr;
        EXPECT_NE(memory_, nullptr);
        const DetourStatus status = platform::detours_initialize();
        EXPECT_TRUE(status == DetourStatus::ok || status == DetourStatus::already_initialized);
    }
    // Hooks have to be removed before this runs. The engine knows a hook by its target address,
    // and a later mapping may receive the same address again.
    ~ThunkPage() {
        if (memory_ != nullptr) munmap(memory_, page_size_ * 2);
    }

    // Writes `jmp [rip+disp32]` to a slot holding destination, then the given tail bytes.
    void* thunk(std::size_t index, void* destination, std::initializer_list<std::uint8_t> tail = {0xCC, 0xCC},
                std::size_t slot_misalignment = 0) {
        std::uint8_t* code = memory_ + index * kThunkSize;
        // Slots lie 16 bytes apart on a page boundary, which keeps them aligned for a pointer
        // unless a test asks for an offset.
        std::uint8_t* slot = memory_ + page_size_ + index * 16 + slot_misalignment;
        std::memset(code, 0xCC, kThunkSize);
        code[0] = 0xFF;
        code[1] = 0x25;
        // The processor counts the displacement from the end of the 6-byte instruction. With
        // 4096-byte pages it is 4096 - 6 = 4090 for each index, because code and slot both advance
        // by 16.
        const auto displacement = static_cast<std::int32_t>(slot - (code + 6));
        std::memcpy(code + 2, &displacement, sizeof displacement);
        std::size_t at = 6;
        for (std::uint8_t byte : tail) code[at++] = byte;
        // Copied bytewise because the slot may be misaligned on purpose, where a store through a
        // pointer type would be undefined.
        std::memcpy(slot, &destination, sizeof destination);
        return code;
    }

    // Lays down arbitrary opening bytes without a slot, for targets that are not an indirect jump.
    // These are only inspected by detour_create and not called.
    void* raw(std::size_t index, std::initializer_list<std::uint8_t> bytes) {
        std::uint8_t* code = memory_ + index * kThunkSize;
        std::memset(code, 0xCC, kThunkSize);
        std::size_t at = 0;
        for (std::uint8_t byte : bytes) code[at++] = byte;
        return code;
    }

    // Changes the whole second page, and so every slot at once. The code page keeps its rights, so
    // the thunks themselves stay readable.
    void protect_slots(int protection) { mprotect(memory_ + page_size_, page_size_, protection); }
    std::uint8_t* second_page() { return memory_ + page_size_; }

private:
    std::size_t page_size_ = 0;
    std::uint8_t* memory_ = nullptr;
};

int call(void* target, int value) { return reinterpret_cast<Function>(target)(value); }

TEST(SlotSwapDetour, HookRoutesCallsThroughDetourAndTrampolineReachesOriginal) {
    ThunkPage page;
    void* target = page.thunk(0, reinterpret_cast<void*>(&original_function));
    ASSERT_EQ(call(target, 1), 2);

    void* trampoline = nullptr;
    ASSERT_EQ(platform::detour_create(target, reinterpret_cast<void*>(&detour_function), &trampoline),
              DetourStatus::ok);
    // The trampoline is simply the pointer the slot held before. No code is copied or generated,
    // so calling it bypasses the thunk and cannot come back into the detour.
    EXPECT_EQ(trampoline, reinterpret_cast<void*>(&original_function));
    g_trampoline = reinterpret_cast<Function>(trampoline);
    EXPECT_EQ(call(target, 1), 2) << "a created hook stays disabled";

    ASSERT_EQ(platform::detour_enable(target), DetourStatus::ok);
    EXPECT_EQ(call(target, 1), 200);
    // A repeated enable is reported with its own status instead of ok, so a caller can tell that
    // it changed nothing. A repeated disable does the same.
    EXPECT_EQ(platform::detour_enable(target), DetourStatus::enabled);

    ASSERT_EQ(platform::detour_disable(target), DetourStatus::ok);
    EXPECT_EQ(call(target, 1), 2);
    EXPECT_EQ(platform::detour_disable(target), DetourStatus::disabled);

    ASSERT_EQ(platform::detour_enable(target), DetourStatus::ok);
    ASSERT_EQ(platform::detour_remove(target), DetourStatus::ok) << "remove disables an enabled hook";
    EXPECT_EQ(call(target, 1), 2);
    EXPECT_EQ(platform::detour_enable(target), DetourStatus::not_created);
    EXPECT_EQ(platform::detour_remove(target), DetourStatus::not_created);

    // A removed target can be hooked again.
    ASSERT_EQ(platform::detour_create(target, reinterpret_cast<void*>(&detour_function), &trampoline),
              DetourStatus::ok);
    EXPECT_EQ(platform::detour_create(target, reinterpret_cast<void*>(&detour_function), &trampoline),
              DetourStatus::already_created);
    EXPECT_EQ(platform::detour_remove(target), DetourStatus::ok);
}

TEST(SlotSwapDetour, RefusesEveryOtherPrologue) {
    ThunkPage page;
    void* detour = reinterpret_cast<void*>(&detour_function);
    void* original = reinterpret_cast<void*>(&original_function);
    struct Case {
        const char* what;
        void* target;
        DetourStatus expected;
    };
    // Each entry has its own thunk index, so none overwrites another before the loop runs. Both
    // bytes after the jump must be padding: {0x90, 0x48} fails on the second. The slot offset of 4
    // breaks the 8-byte alignment.
    const std::vector<Case> cases = {
        {"ordinary frame set-up", page.raw(1, {0x55, 0x48, 0x89, 0xE5}), DetourStatus::unsupported},
        {"relative jump", page.raw(2, {0xE9, 0x00, 0x00, 0x00, 0x00, 0xCC, 0xCC}), DetourStatus::unsupported},
        {"indirect jump followed by code", page.thunk(3, original, {0x48, 0x89}), DetourStatus::unsupported},
        {"indirect jump, one padding byte", page.thunk(4, original, {0x90, 0x48}), DetourStatus::unsupported},
        {"misaligned pointer slot", page.thunk(5, original, {0x90, 0x90}, 4), DetourStatus::unsupported},
        {"slot holding null", page.thunk(6, nullptr), DetourStatus::not_executable},
        {"null target", nullptr, DetourStatus::not_executable},
    };
    for (const Case& item : cases) {
        void* trampoline = nullptr;
        EXPECT_EQ(platform::detour_create(item.target, detour, &trampoline), item.expected) << item.what;
        // A refusal must not write the output, or a caller could take a leftover pointer for a
        // working trampoline.
        EXPECT_EQ(trampoline, nullptr) << item.what;
    }
    // Padding may be nops as well as int3.
    void* trampoline = nullptr;
    void* nop_padded = page.thunk(7, original, {0x90, 0x90});
    EXPECT_EQ(platform::detour_create(nop_padded, detour, &trampoline), DetourStatus::ok);
    EXPECT_EQ(platform::detour_remove(nop_padded), DetourStatus::ok);
}

TEST(SlotSwapDetour, UnreadableTargetOrReadOnlySlotIsRefusedWithoutFault) {
    ThunkPage page;
    void* detour = reinterpret_cast<void*>(&detour_function);
    void* trampoline = nullptr;

    void* target = page.thunk(0, reinterpret_cast<void*>(&original_function));
    page.protect_slots(PROT_READ);
    // The slot can still be read, so the destination is known, but a swap could not write it. This
    // is reported at creation and not left for the first enable.
    EXPECT_EQ(platform::detour_create(target, detour, &trampoline), DetourStatus::memory_protect);
    page.protect_slots(PROT_NONE);
    // Now the slot cannot even be read, so no destination can be established. The next line has
    // the target itself on the unreadable page. Both must return a status, where a plain read
    // would end the process.
    EXPECT_EQ(platform::detour_create(target, detour, &trampoline), DetourStatus::not_executable);
    EXPECT_EQ(platform::detour_create(page.second_page(), detour, &trampoline), DetourStatus::not_executable);
    page.protect_slots(PROT_READ | PROT_WRITE | PROT_EXEC);
    // The refused attempts left the slot alone: 4 still becomes 5 through the original.
    EXPECT_EQ(call(target, 4), 5);
}

TEST(SlotSwapDetour, CallsDuringEnableAndDisableAlwaysReachAFunction) {
    ThunkPage page;
    void* target = page.thunk(0, reinterpret_cast<void*>(&original_function));
    void* trampoline = nullptr;
    // The replacement does not use the trampoline, so for the input 10 each call must give 11 from
    // the original or 9 from the replacement. A half-written slot pointer would crash or give
    // something else.
    ASSERT_EQ(platform::detour_create(target, reinterpret_cast<void*>(&other_function), &trampoline),
              DetourStatus::ok);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread caller([&] {
        while (!done.load()) {
            const int result = call(target, 10);
            if (result != 11 && result != 9) wrong.fetch_add(1);
        }
    });
    int failed_swaps = 0;
    for (int i = 0; i < 2000; ++i) {
        // Failures are counted and checked after the join. An ASSERT here would leave the test
        // with the thread still joinable, and its destructor would end the process.
        if (platform::detour_enable(target) != DetourStatus::ok) ++failed_swaps;
        if (platform::detour_disable(target) != DetourStatus::ok) ++failed_swaps;
    }
    // The caller must have stopped before the hook is removed and the page unmapped, since it runs
    // code from that page.
    done.store(true);
    caller.join();
    EXPECT_EQ(failed_swaps, 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(platform::detour_remove(target), DetourStatus::ok);
}

}  // namespace
