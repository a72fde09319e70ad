// The floor of an idle bridge's CPU: a process that does nothing but the loop's 5 ms pause, over
// and over, until it is killed. What the bridge spends above it is its passes' own work; the pause
// itself (a timer, a wake-up and two context switches every 5 ms) costs what this process costs.

#include <chrono>
#include <thread>

#include "bridge/loop/main_loop.hpp"

int main() {
    for (;;) std::this_thread::sleep_for(std::chrono::nanoseconds(tirramund::bridge::kPassWaitNs));
}
