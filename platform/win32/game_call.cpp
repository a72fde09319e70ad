#include "platform/game_call.hpp"

#include <windows.h>

namespace tirramund::platform {
namespace {

bool is_access_fault(DWORD code) {
    return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR ||
           code == EXCEPTION_GUARD_PAGE || code == EXCEPTION_DATATYPE_MISALIGNMENT;
}

}  // namespace

#if defined(_MSC_VER)

bool guarded_invoke(void (*body)(void* context), void* context) {
    __try {
        body(context);
        return true;
    } __except (is_access_fault(GetExceptionCode()) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH) {
        return false;
    }
}

#else

// GCC (mingw-w64) has no __try. A vectored handler sends a faulting thread that holds a recovery
// point to a small function that jumps back to it; nothing is unwound, as with the POSIX guard.
namespace {

struct Recovery {
    void* jump[5];  // the __builtin_setjmp buffer
};

thread_local Recovery* t_recovery = nullptr;

// Puts the enclosing guard's recovery point back however a guard ends: by returning, by a fault (the
// jump lands in the guard's own frame, where the scope is still alive) or by an exception that
// leaves the body. A point left behind by an exception would catch a later fault in a dead frame.
struct RecoveryScope {
    Recovery* const previous = t_recovery;
    RecoveryScope() = default;
    RecoveryScope(const RecoveryScope&) = delete;
    RecoveryScope& operator=(const RecoveryScope&) = delete;
    ~RecoveryScope() { t_recovery = previous; }
};
INIT_ONCE g_install_once = INIT_ONCE_STATIC_INIT;

[[noreturn]] void resume_at_recovery() { __builtin_longjmp(t_recovery->jump, 1); }

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
    if (info == nullptr || info->ExceptionRecord == nullptr || info->ContextRecord == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    if (!is_access_fault(info->ExceptionRecord->ExceptionCode) || t_recovery == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    CONTEXT& context = *info->ContextRecord;
    // Enter resume_at_recovery as if called: below the faulting frame, with the stack aligned as
    // after a call instruction.
    context.Rsp = ((context.Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
    context.Rip = reinterpret_cast<DWORD64>(&resume_at_recovery);
    return EXCEPTION_CONTINUE_EXECUTION;
}

BOOL CALLBACK install_handler(PINIT_ONCE, PVOID, PVOID*) {
    return AddVectoredExceptionHandler(1, &on_exception) != nullptr ? TRUE : FALSE;
}

}  // namespace

bool guarded_invoke(void (*body)(void* context), void* context) {
    if (InitOnceExecuteOnce(&g_install_once, &install_handler, nullptr, nullptr) == 0) return false;
    const RecoveryScope scope;
    Recovery recovery{};
    if (__builtin_setjmp(recovery.jump) != 0) return false;
    t_recovery = &recovery;
    body(context);
    return true;
}

#endif

}  // namespace tirramund::platform
