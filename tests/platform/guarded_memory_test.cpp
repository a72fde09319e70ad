// Guarded reads, writes and calls against real mappings: low addresses, wrap-around, unmapped and
// read-only pages, and faults inside called code, on this thread and others.

#include "platform/guarded_memory.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/game_call.hpp"

namespace {

using namespace tirramund::platform;

// Two pages: the first readable and writable, the second not mapped at all.
class TwoPages : public ::testing::Test {
protected:
    void SetUp() override {
        // Mapping two pages and giving the second back puts a hole directly behind the first. With
        // a single page mapped, the next address could belong to some other mapping and the
        // expected faults would not come.
        page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* mapping = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapping, MAP_FAILED);
        base = reinterpret_cast<std::uintptr_t>(mapping);
        ASSERT_EQ(munmap(reinterpret_cast<void*>(base + page), page), 0);
        // A fill unlike zero, so bytes that were really read differ from the zeroed buffers of the
        // tests.
        std::memset(mapping, 0x5A, page);
    }
    // Only the first page is left to unmap. This works for the test that made it read-only too.
    void TearDown() override { munmap(reinterpret_cast<void*>(base), page); }

    std::size_t page = 0;
    std::uintptr_t base = 0;
};

TEST(GuardedRange, RefusesLowAddressesAndWrapAround) {
    // The lowest accepted address is 0x10000, so null and small offsets from null are refused
    // without touching memory.
    EXPECT_FALSE(guarded_range_acceptable(0, 1));
    EXPECT_FALSE(guarded_range_acceptable(0xFFFF, 1));
    EXPECT_TRUE(guarded_range_acceptable(0x10000, 1));
    const auto top = std::numeric_limits<std::uintptr_t>::max();
    // Eight bytes from top - 3 would wrap round to address 4. Seven bytes from top - 7 end exactly
    // at top, so the sum does not overflow and the range is accepted.
    EXPECT_FALSE(guarded_range_acceptable(top - 3, 8));
    EXPECT_TRUE(guarded_range_acceptable(top - 7, 7));
}

TEST_F(TwoPages, ReadsMappedBytes) {
    std::array<std::uint8_t, 16> out{};
    ASSERT_TRUE(guarded_read(base + 8, out.data(), out.size()));
    for (const auto byte : out) EXPECT_EQ(byte, 0x5A);
    std::uint32_t value = 0;
    ASSERT_TRUE(guarded_read_value(base, value));
    // All four bytes are equal, so the expected value does not depend on byte order.
    EXPECT_EQ(value, 0x5A5A5A5Au);
}

TEST_F(TwoPages, FailsOnUnmappedAndOnRangesRunningIntoThem) {
    std::array<std::uint8_t, 16> out{};
    EXPECT_FALSE(guarded_read(base + page, out.data(), 1));
    // The range starts 8 bytes before the hole and is 16 long, so its first half is mapped. The
    // read must fail as a whole; the last check shows that those 8 bytes alone are readable.
    EXPECT_FALSE(guarded_read(base + page - 8, out.data(), out.size()));
    EXPECT_FALSE(guarded_write(base + page - 8, out.data(), out.size()));
    EXPECT_TRUE(guarded_read(base + page - 8, out.data(), 8));
}

TEST(GuardedRead, LowAddressLeavesOutputUntouched) {
    std::array<std::uint8_t, 4> out{1, 2, 3, 4};
    EXPECT_FALSE(guarded_read(0xFFFF, out.data(), out.size()));
    EXPECT_FALSE(guarded_read(0, out.data(), out.size()));
    // These ranges are refused before any copying starts, so the caller's buffer keeps its
    // content. The range at top - 1 is refused for wrapping round.
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    const auto top = std::numeric_limits<std::uintptr_t>::max();
    EXPECT_FALSE(guarded_read(top - 1, out.data(), out.size()));
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST_F(TwoPages, WritesAndRefusesReadOnlyPages) {
    ASSERT_TRUE(guarded_write_value<std::uint64_t>(base + 16, 0x1122334455667788ull));
    std::uint64_t back = 0;
    ASSERT_TRUE(guarded_read_value(base + 16, back));
    EXPECT_EQ(back, 0x1122334455667788ull);

    // Takes away the write right and leaves reading allowed, so the old value can be read back to
    // show that the refused write changed nothing.
    ASSERT_EQ(mprotect(reinterpret_cast<void*>(base), page, PROT_READ), 0);
    EXPECT_FALSE(guarded_write_value<std::uint64_t>(base + 16, 1));
    ASSERT_TRUE(guarded_read_value(base + 16, back));
    EXPECT_EQ(back, 0x1122334455667788ull);
}

// Game-convention functions, as the module calls them.
std::int64_t TIRRAMUND_GAME_ABI add_three(std::int64_t a, std::int32_t b, std::int64_t c) { return a + b + c; }
// The volatile access and noinline keep this a real load inside a real call. Without them the
// compiler could drop a load whose result is unused, and the expected fault would not happen.
__attribute__((noinline)) std::uint64_t TIRRAMUND_GAME_ABI load_from(const volatile std::uint64_t* address) { return *address; }
void TIRRAMUND_GAME_ABI store_to(volatile std::uint64_t* address, std::uint64_t value) { *address = value; }

TEST(GuardedCall, ReturnsTheResult) {
    std::int64_t result = 0;
    // The arguments mix 64-bit and 32-bit types, one of them negative, to show that each arrives
    // intact: 40 - 2 + 4 = 42.
    ASSERT_TRUE(guarded_call(&add_three, result, std::int64_t{40}, -2, std::int64_t{4}));
    EXPECT_EQ(result, 42);
}

TEST_F(TwoPages, FaultInsideTheCallIsFalseEveryTime) {
    const auto* unmapped = reinterpret_cast<const volatile std::uint64_t*>(base + page);
    // One recovery is not enough proof. If the handler left the signal blocked or the guard in a
    // used state, the first round would pass and the second would end the process.
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t result = 7;
        ASSERT_FALSE(guarded_call(&load_from, result, unmapped));
        ASSERT_EQ(result, 7u) << "a faulted call must not hand back a result";
    }
    auto* mapped = reinterpret_cast<volatile std::uint64_t*>(base);
    // A function without a result is called through the form that takes no output argument;
    // success is the return value alone.
    EXPECT_TRUE(guarded_call(&store_to, mapped, std::uint64_t{9}));
    EXPECT_EQ(*mapped, 9u);
    EXPECT_FALSE(guarded_call(&store_to, reinterpret_cast<volatile std::uint64_t*>(base + page), std::uint64_t{9}));
}

TEST_F(TwoPages, FaultsOnManyThreadsAtOnce) {
    const auto* unmapped = reinterpret_cast<const volatile std::uint64_t*>(base + page);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed. The index is captured by value
    // because the loop changes it while the threads run.
    std::array<int, 4> faults{};
    for (std::size_t t = 0; t < faults.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::uint64_t result = 0;
                if (!guarded_call(&load_from, result, unmapped)) ++faults[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Every one of the 200 calls must fail on its own thread, so the recovery point has to be kept
    // per thread. With a shared one, a fault could resume on another thread's stack.
    for (const int count : faults) EXPECT_EQ(count, 200);
}

TEST_F(TwoPages, GuardsNest) {
    struct Context {
        std::uintptr_t unmapped;
        // Starts as true, so the later false proves that the inner guard ran and caught its fault.
        bool inner_ok = true;
    } context{base + page};
    // The callback receives its data through a plain pointer, since only a lambda without captures
    // converts to a function pointer.
    const bool outer = guarded_invoke(
        [](void* raw) {
            auto& c = *static_cast<Context*>(raw);
            std::uint64_t result = 0;
            c.inner_ok = guarded_call(&load_from, result, reinterpret_cast<const volatile std::uint64_t*>(c.unmapped));
            // The outer guard is still in force after the inner one recovered.
            (void)load_from(reinterpret_cast<const volatile std::uint64_t*>(c.unmapped));
        },
        &context);
    EXPECT_FALSE(context.inner_ok);
    // False shows that the second load faulted and was caught by the outer guard, which the inner
    // recovery had to put back. The call after it checks that normal calls still work once both
    // are gone.
    EXPECT_FALSE(outer);
    std::int64_t result = 0;
    EXPECT_TRUE(guarded_call(&add_three, result, std::int64_t{1}, 1, std::int64_t{1}));
}

TEST_F(TwoPages, ExceptionLeavingAnInnerGuardLeavesTheOuterGuardInForce) {
    struct Context {
        std::uintptr_t unmapped;
        bool caught = false;
    } context{base + page};
    // The exception leaves the inner guard without a normal return, so the guard must be taken
    // down during unwinding as well. Otherwise the load further down would resume in a stack frame
    // that no longer exists.
    const bool outer = guarded_invoke(
        [](void* raw) {
            auto& c = *static_cast<Context*>(raw);
            try {
                (void)guarded_invoke([](void*) { throw std::runtime_error("inner"); }, nullptr);
            } catch (const std::runtime_error&) {
                c.caught = true;
            }
            // This fault belongs to the outer guard, not to the inner one's dead frame.
            (void)load_from(reinterpret_cast<const volatile std::uint64_t*>(c.unmapped));
        },
        &context);
    // The flag was set before the outer fault and survives it: a recovery abandons the rest of the
    // callback but does not undo what it already wrote.
    EXPECT_TRUE(context.caught);
    EXPECT_FALSE(outer);
    std::uint64_t result = 0;
    EXPECT_FALSE(guarded_call(&load_from, result, reinterpret_cast<const volatile std::uint64_t*>(base + page)));
}

TEST_F(TwoPages, FaultOutsideAnyGuardStillEndsTheProcess) {
    // Once a guard was used, the handler passes faults it does not own on to the default action.
    const auto* unmapped = reinterpret_cast<const volatile std::uint64_t*>(base + page);
    // The statement runs in a child process, so its end does not stop the test run. The guarded
    // call comes first to put the handler in place; the bare load then faults with no guard active
    // and has to end the child.
    EXPECT_DEATH(
        {
            std::uint64_t result = 0;
            (void)guarded_call(&load_from, result, unmapped);
            (void)load_from(unmapped);
        },
        "");
}

}  // namespace
