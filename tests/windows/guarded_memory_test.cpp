// The win32 fault guard on real pages: reads of free, reserved, decommitted, no-access and guard
// pages, writes to read-only pages, calls that fault, nested guards, long runs of faults on two
// threads, and a fault outside every guard, which must still end the process.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"
#include "tests/windows/check.hpp"

namespace {

using tirramund::platform::guarded_call;
using tirramund::platform::guarded_invoke;
using tirramund::platform::guarded_read;
using tirramund::platform::guarded_read_value;
using tirramund::platform::guarded_write;
using tirramund::platform::guarded_write_value;
using tirramund::windows_tests::Checks;

constexpr char kUnguardedFaultArgument[] = "--fault-unguarded";
// The child's exit code when its fault reached the unhandled-exception filter.
constexpr DWORD kFaultReachedFilter = 71;
constexpr DWORD kChildWaitMs = 60000;
constexpr int kFaultsInARow = 1000;

std::size_t page_size() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize;
}

std::uintptr_t address_of(void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// Two pages: the first committed read-write and filled with a pattern, the second in the state a
// case chooses. The whole reservation is released at the end.
class TwoPages {
public:
    enum class Second { free, reserved, decommitted, no_access, guard, read_only, execute_read };

    explicit TwoPages(Second second) : page_(page_size()) {
        if (second == Second::free) {
            // Reserve two pages to find room, give them back, then take only the first again:
            // the second is then free address space.
            void* probe = VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE, PAGE_NOACCESS);
            if (probe == nullptr || VirtualFree(probe, 0, MEM_RELEASE) == 0) return;
            base_ = VirtualAlloc(probe, page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
            if (base_ != probe) {
                release();
                return;
            }
        } else {
            base_ = VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE, PAGE_NOACCESS);
            if (base_ == nullptr) return;
            const std::size_t committed = second == Second::reserved ? page_ : 2 * page_;
            if (VirtualAlloc(base_, committed, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
                release();
                return;
            }
        }
        std::memset(base_, kPattern, second == Second::free || second == Second::reserved ? page_ : 2 * page_);
        DWORD old = 0;
        void* second_page = static_cast<char*>(base_) + page_;
        bool ok = true;
        switch (second) {
        case Second::free:
        case Second::reserved:
            break;
        case Second::decommitted:
            ok = VirtualFree(second_page, page_, MEM_DECOMMIT) != 0;
            break;
        case Second::no_access:
            ok = VirtualProtect(second_page, page_, PAGE_NOACCESS, &old) != 0;
            break;
        case Second::guard:
            ok = VirtualProtect(second_page, page_, PAGE_READWRITE | PAGE_GUARD, &old) != 0;
            break;
        case Second::read_only:
            ok = VirtualProtect(second_page, page_, PAGE_READONLY, &old) != 0;
            break;
        case Second::execute_read:
            ok = VirtualProtect(second_page, page_, PAGE_EXECUTE_READ, &old) != 0;
            break;
        }
        if (!ok) release();
    }
    ~TwoPages() { release(); }
    TwoPages(const TwoPages&) = delete;
    TwoPages& operator=(const TwoPages&) = delete;

    static constexpr unsigned char kPattern = 0x5A;

    bool ready() const { return base_ != nullptr; }
    std::uintptr_t first() const { return address_of(base_); }
    std::uintptr_t second() const { return first() + page_; }

private:
    void release() {
        if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
        base_ = nullptr;
    }

    std::size_t page_;
    void* base_ = nullptr;
};

using Second = TwoPages::Second;

struct ReadCase {
    const char* name;
    Second second;
};

// Reads of the second page fail, and so does a read that starts in the first and runs into it;
// the first page still reads, and writes to the second fail too.
void check_unreadable_pages(Checks& checks) {
    const ReadCase cases[] = {
        {"free", Second::free},
        {"reserved", Second::reserved},
        {"decommitted", Second::decommitted},
        {"no access", Second::no_access},
    };
    for (const ReadCase& c : cases) {
        std::printf("unreadable second page: %s\n", c.name);
        const TwoPages pages(c.second);
        if (!TIRRAMUND_CHECK(checks, pages.ready())) continue;
        std::uint64_t value = 0;
        TIRRAMUND_CHECK(checks, !guarded_read_value(pages.second(), value));
        unsigned char straddling[16] = {};
        TIRRAMUND_CHECK(checks, !guarded_read(pages.second() - 8, straddling, sizeof straddling));
        TIRRAMUND_CHECK(checks, !guarded_write_value(pages.second() + 64, std::uint64_t{1}));
        TIRRAMUND_CHECK(checks, guarded_read_value(pages.second() - 8, value));
        TIRRAMUND_CHECK(checks, value == 0x5A5A5A5A5A5A5A5AULL);
    }
}

// A guard page faults once: the first read fails, and the system has then lifted the guard.
void check_guard_page(Checks& checks) {
    const TwoPages pages(Second::guard);
    if (!TIRRAMUND_CHECK(checks, pages.ready())) return;
    std::uint64_t value = 0;
    TIRRAMUND_CHECK(checks, !guarded_read_value(pages.second(), value));
    TIRRAMUND_CHECK(checks, guarded_read_value(pages.second(), value));
    TIRRAMUND_CHECK(checks, value == 0x5A5A5A5A5A5A5A5AULL);
}

// Writes to a page that cannot be written fail and leave it as it was; the first page takes them.
void check_unwritable_pages(Checks& checks) {
    const ReadCase cases[] = {{"read-only", Second::read_only}, {"execute-read", Second::execute_read}};
    for (const ReadCase& c : cases) {
        std::printf("unwritable second page: %s\n", c.name);
        const TwoPages pages(c.second);
        if (!TIRRAMUND_CHECK(checks, pages.ready())) continue;
        TIRRAMUND_CHECK(checks, !guarded_write_value(pages.second() + 8, std::uint32_t{0x01020304}));
        std::uint64_t value = 0;
        TIRRAMUND_CHECK(checks, guarded_read_value(pages.second(), value));
        TIRRAMUND_CHECK(checks, value == 0x5A5A5A5A5A5A5A5AULL);
        TIRRAMUND_CHECK(checks, guarded_read_value(pages.second() + 8, value));
        TIRRAMUND_CHECK(checks, value == 0x5A5A5A5A5A5A5A5AULL);
        // A write that runs from the writable page into the read-only one fails (its first bytes
        // may have been written).
        const unsigned char bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        TIRRAMUND_CHECK(checks, !guarded_write(pages.second() - 8, bytes, sizeof bytes));
        TIRRAMUND_CHECK(checks, guarded_write_value(pages.first() + 8, std::uint64_t{42}));
        TIRRAMUND_CHECK(checks, guarded_read_value(pages.first() + 8, value) && value == 42);
    }
}

// Addresses below the lowest guarded one and ranges that wrap are refused without a fault and
// without touching the output.
void check_refused_ranges(Checks& checks) {
    std::uint64_t untouched = 7;
    TIRRAMUND_CHECK(checks, !guarded_read_value(tirramund::platform::kLowestGuardedAddress - 8, untouched));
    TIRRAMUND_CHECK(checks, !guarded_read(UINTPTR_MAX - 3, &untouched, sizeof untouched));
    TIRRAMUND_CHECK(checks, untouched == 7);
    TIRRAMUND_CHECK(checks, !guarded_write_value(std::uintptr_t{0}, untouched));
}

// Game-style functions for the call guard.
std::int64_t weighted_sum(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t e,
                          std::int64_t f) {
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f;
}

std::uint64_t read_through(std::uintptr_t address) { return *reinterpret_cast<volatile std::uint64_t*>(address); }

void write_through(std::uintptr_t address) { *reinterpret_cast<volatile std::uint64_t*>(address) = 1; }

bool g_inner_result = true;

// Reads address under its own guard, then carries on and returns normally.
std::uint64_t survive_inner_fault(std::uintptr_t address) {
    std::uint64_t ignored = 0;
    g_inner_result = guarded_read_value(address, ignored);
    return 42;
}

// A guarded call that succeeds, then a fault of its own.
std::uint64_t fault_after_inner_call(std::uintptr_t address) {
    std::int64_t sum = 0;
    g_inner_result = guarded_call(&weighted_sum, sum, 1, 1, 1, 1, 1, 1) && sum == 111111;
    return read_through(address);
}

std::uintptr_t free_address() {
    void* probe = VirtualAlloc(nullptr, page_size(), MEM_RESERVE, PAGE_NOACCESS);
    VirtualFree(probe, 0, MEM_RELEASE);
    return address_of(probe);
}

void check_calls(Checks& checks) {
    const std::uintptr_t nowhere = free_address();
    std::int64_t sum = -1;
    TIRRAMUND_CHECK(checks, guarded_call(&weighted_sum, sum, 1, 2, 3, 4, 5, 6));
    TIRRAMUND_CHECK(checks, sum == 654321);

    std::uint64_t result = 99;
    TIRRAMUND_CHECK(checks, !guarded_call(&read_through, result, nowhere));
    TIRRAMUND_CHECK(checks, result == 99);
    TIRRAMUND_CHECK(checks, !guarded_call(&write_through, nowhere));

    // Nested: the inner fault is the inner guard's alone, the outer call completes.
    g_inner_result = true;
    TIRRAMUND_CHECK(checks, guarded_call(&survive_inner_fault, result, nowhere));
    TIRRAMUND_CHECK(checks, result == 42);
    TIRRAMUND_CHECK(checks, !g_inner_result);
    // Nested: an inner guard that ended normally leaves the outer guard in charge of the next fault.
    g_inner_result = false;
    result = 99;
    TIRRAMUND_CHECK(checks, !guarded_call(&fault_after_inner_call, result, nowhere));
    TIRRAMUND_CHECK(checks, g_inner_result);
    TIRRAMUND_CHECK(checks, result == 99);
}

void throw_from_body(void*) { throw std::runtime_error("thrown inside a guard"); }

// An exception that leaves an inner guard must not leave that guard's recovery point behind: the
// outer guard still answers its own fault.
void check_exception_through_guard(Checks& checks) {
    struct Outer {
        std::uintptr_t nowhere;
        bool caught;
    } outer{free_address(), false};
    const bool ok = guarded_invoke(
        [](void* context) {
            auto& o = *static_cast<Outer*>(context);
            try {
                guarded_invoke(&throw_from_body, nullptr);
            } catch (const std::runtime_error&) {
                o.caught = true;
            }
            read_through(o.nowhere);
        },
        &outer);
    TIRRAMUND_CHECK(checks, outer.caught);
    TIRRAMUND_CHECK(checks, !ok);
}

// Counts faulting reads and calls that failed as they should, and successful reads between them.
int run_of_faults(std::uintptr_t nowhere, std::uintptr_t readable) {
    int as_expected = 0;
    for (int i = 0; i < kFaultsInARow; ++i) {
        std::uint64_t value = 0;
        std::uint64_t result = 0;
        if (!guarded_read_value(nowhere + (i % 8) * 8, value) && !guarded_call(&read_through, result, nowhere) &&
            guarded_read_value(readable, value)) {
            ++as_expected;
        }
    }
    return as_expected;
}

void check_runs_of_faults(Checks& checks) {
    const std::uintptr_t nowhere = free_address();
    const std::uint64_t readable_value = 0;
    const std::uintptr_t readable = reinterpret_cast<std::uintptr_t>(&readable_value);
    int other_thread = 0;
    std::thread worker([&] { other_thread = run_of_faults(nowhere, readable); });
    const int this_thread = run_of_faults(nowhere, readable);
    worker.join();
    TIRRAMUND_CHECK(checks, this_thread == kFaultsInARow);
    TIRRAMUND_CHECK(checks, other_thread == kFaultsInARow);
}

LONG WINAPI exit_on_unhandled(EXCEPTION_POINTERS* info) {
    ExitProcess(info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? kFaultReachedFilter : 1);
}

// The child: a guard runs (and faults) first so the handler is installed, then a fault outside
// any guard must reach the unhandled-exception filter.
int fault_unguarded() {
    SetUnhandledExceptionFilter(&exit_on_unhandled);
    const std::uintptr_t nowhere = free_address();
    std::uint64_t value = 0;
    if (guarded_read_value(nowhere, value)) return 2;
    read_through(nowhere);
    return 3;
}

void check_unguarded_fault_ends_process(Checks& checks) {
    std::wstring own(32768, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    const std::string argument = kUnguardedFaultArgument;
    std::wstring command_line = L"\"" + own + L"\" " + std::wstring(argument.begin(), argument.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!TIRRAMUND_CHECK(checks, CreateProcessW(own.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                                                nullptr, nullptr, &startup, &process) != 0)) {
        return;
    }
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, kChildWaitMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    TIRRAMUND_CHECK(checks, code == kFaultReachedFilter);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kUnguardedFaultArgument) return fault_unguarded();
    Checks checks;
    check_unreadable_pages(checks);
    check_guard_page(checks);
    check_unwritable_pages(checks);
    check_refused_ranges(checks);
    check_calls(checks);
    check_exception_through_guard(checks);
    check_runs_of_faults(checks);
    check_unguarded_fault_ends_process(checks);
    return checks.finish();
}
