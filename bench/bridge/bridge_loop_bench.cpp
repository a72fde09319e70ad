// End-to-end figures of the bridge loop:
// - pose latency: two bridges on loopback; a new pose written into the host's local-pose.tsv until
//   it shows in the client's remote-poses.tsv, over 240 poses written at random phases (12 pairs);
// - idle CPU: a connected client bridge with nothing to do, over 10 s;
// - the per-sample pose rule, as a micro-benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/pose_relay.hpp"
#include "tests/bridge/loop_process_support.hpp"

namespace tirramund::bridge {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::BridgeProcess;
using testing::free_udp_port;
using testing::wait_until;

// The host's pickup and the client's remote-file write each run every 50 ms, so a pose waits on
// average half a period at each. Within one pair of processes the two timers keep a fixed phase to
// each other (set by when each started), so the poses are spread over several pairs whose clients
// start at random phases.
constexpr int kLatencyPairs = 12;
constexpr int kLatencyPosesPerPair = 20;
constexpr double kCadenceFloorMs = 2 * (50.0 / 2);

std::string pose_line(std::uint64_t sequence) {
    std::ostringstream line;
    line << sequence << "\t100\t" << sequence * 10 << "\t0\t0\t0\t0\t0\t0\n";
    return line.str();
}

// utime + stime of a process, in seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = content.rfind(')');
    std::istringstream fields(content.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct ConnectedPair {
    std::uint16_t port = free_udp_port();
    BridgeProcess host{"host", port};
    std::optional<BridgeProcess> client;
    bool ok = false;

    explicit ConnectedPair(std::chrono::microseconds client_delay = {}) {
        if (!wait_until([&] { return host.run().exists("status.json"); })) return;
        std::this_thread::sleep_for(client_delay);
        client.emplace("client", port);
        ok = wait_until([&] { return client->status_contains("\"connected\":true"); });
    }
    ~ConnectedPair() {
        if (client) client->stop();
        host.stop();
    }
};

void BM_PoseLatencyEndToEnd(benchmark::State& state) {
    for (auto _ : state) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> phase_us(0, 50'000);
        std::vector<double> latencies_ms;
        for (int pair_index = 0; pair_index < kLatencyPairs; ++pair_index) {
            ConnectedPair pair(std::chrono::microseconds(phase_us(random)));
            if (!pair.ok) {
                state.SkipWithError("bridges did not connect");
                return;
            }
            for (std::uint64_t sequence = 1; sequence <= kLatencyPosesPerPair; ++sequence) {
                std::this_thread::sleep_for(std::chrono::microseconds(phase_us(random)));
                const std::string expected = "1\t" + pose_line(sequence);
                const auto written = Clock::now();
                pair.host.run().write("local-pose.tsv", pose_line(sequence));
                const auto deadline = written + 1s;
                while (pair.client->run().read("remote-poses.tsv") != expected && Clock::now() < deadline) {
                    std::this_thread::sleep_for(200us);
                }
                latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
            }
        }
        std::sort(latencies_ms.begin(), latencies_ms.end());
        state.counters["median_ms"] = latencies_ms[latencies_ms.size() / 2];
        state.counters["p99_ms"] = latencies_ms[latencies_ms.size() * 99 / 100];
        state.counters["max_ms"] = latencies_ms.back();
        state.counters["floor_ms"] = kCadenceFloorMs;
        state.counters["poses"] = static_cast<double>(latencies_ms.size());
    }
}
BENCHMARK(BM_PoseLatencyEndToEnd)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleConnectedBridgeCpu(benchmark::State& state) {
    for (auto _ : state) {
        ConnectedPair pair;
        if (!pair.ok) {
            state.SkipWithError("bridges did not connect");
            return;
        }
        const pid_t pid = pair.client->process().pid();
        const double before = cpu_seconds(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(10s);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["client_cpu_percent"] = 100.0 * (cpu_seconds(pid) - before) / wall;
        state.counters["host_cpu_seconds_total"] = cpu_seconds(pair.host.process().pid());
    }
}
BENCHMARK(BM_IdleConnectedBridgeCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PoseDifference(benchmark::State& state) {
    exchange::PoseLine a;
    a.sequence = 1;
    a.member = 42;
    a.location = {100, 200, 300};
    a.rotation = {1, 179.9, 2};
    a.extension = exchange::PoseExtension{};
    exchange::PoseLine b = a;
    b.rotation[1] = -179.9;
    for (auto _ : state) benchmark::DoNotOptimize(poses_differ(a, b));
}
BENCHMARK(BM_PoseDifference);

}  // namespace
}  // namespace tirramund::bridge

BENCHMARK_MAIN();
