#include "platform/game_call.hpp"

#include <dlfcn.h>
#include <setjmp.h>
#include <signal.h>

#include <mutex>

namespace tirramund::platform {
namespace {

// One recovery point per active guard; the innermost is the thread's.
struct Recovery {
    sigjmp_buf jump;
};

// Initial-exec keeps the access in the signal handler free of lazy allocation.
__attribute__((tls_model("initial-exec"))) thread_local Recovery* t_recovery = nullptr;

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

struct sigaction g_previous_segv {};
struct sigaction g_previous_bus {};
std::once_flag g_install_once;

void pass_to_previous(int signal_number, siginfo_t* info, void* context) {
    const struct sigaction& previous = signal_number == SIGSEGV ? g_previous_segv : g_previous_bus;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal_number, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
        previous.sa_handler(signal_number);
        return;
    }
    // Default action: restore it; returning re-executes the faulting instruction, which then ends
    // the process as it would have without us.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
}

void on_fault(int signal_number, siginfo_t* info, void* context) {
    Recovery* recovery = t_recovery;
    if (recovery != nullptr) siglongjmp(recovery->jump, 1);
    pass_to_previous(signal_number, info, context);
}

void install_fault_handlers() {
    // The handler lives in this module; keep it mapped even if the module is unloaded later.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&on_fault), &self) != 0 && self.dli_fname != nullptr) {
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    struct sigaction action {};
    action.sa_sigaction = &on_fault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_previous_segv);
    sigaction(SIGBUS, &action, &g_previous_bus);
}

}  // namespace

bool guarded_invoke(void (*body)(void* context), void* context) {
    std::call_once(g_install_once, install_fault_handlers);
    const RecoveryScope scope;
    Recovery recovery;
    // The saved signal mask (1) is restored by the jump, so the handler's signal is unblocked again.
    if (sigsetjmp(recovery.jump, 1) != 0) return false;
    t_recovery = &recovery;
    body(context);
    return true;
}

}  // namespace tirramund::platform
