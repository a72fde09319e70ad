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
    Recovery* previous;
};

thread_local Recovery* t_recovery = nullptr;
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
    Recovery recovery{};
    recovery.previous = t_recovery;
    if (__builtin_setjmp(recovery.jump) != 0) {
        t_recovery = recovery.previous;
        return false;
    }
    t_recovery = &recovery;
    body(context);
    t_recovery = recovery.previous;
    return true;
}

#endif

}  // namespace tirramund::platform
