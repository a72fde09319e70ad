#include "platform/stop_signals.hpp"

#include <atomic>
#include <csignal>

#include <signal.h>

namespace tirramund::platform {
namespace {

std::atomic<bool> signalled{false};
std::atomic<bool> installed{false};

extern "C" void on_stop_signal(int) { signalled.store(true); }

}  // namespace

void install_stop_signals() {
    if (installed.exchange(true)) return;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Restarting keeps a blocking call on another thread (a router request) from failing early.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool stop_signalled() { return signalled.load(); }

void stop_finished() {}

}  // namespace tirramund::platform
