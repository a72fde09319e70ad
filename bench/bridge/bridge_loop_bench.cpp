// End-to-end figures of the bridge loop:
// - pose latency while streaming: two bridges on loopback; poses written into the host's
//   local-pose.tsv at about 20 per second, at a period slightly off 50 ms so every phase of the two
//   bridges' 50 ms cadences is swept, until each shows in the client's remote-poses.tsv; beside it
//   the floor those cadences allow, measured in the same run from when the host's pickups and the
//   client's remote-file passes actually ran;
// - a crashed client restarted under its identity: how long the host refuses it;
// - idle CPU: a connected bridge pair with nothing to do, over 10 s, beside the floor of the loop's
//   pause alone;
// - the per-sample pose rule, as a micro-benchmark.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/inotify.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/loop/pose_relay.hpp"
#include "tests/bridge/support/loop_process_support.hpp"

namespace tirramund::bridge {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::BridgeProcess;
using testing::ChildProcess;
using testing::free_udp_port;
using testing::wait_until;

// Within one pair of processes the two bridges' timers keep a fixed phase to each other (set by
// when each started), so the poses are spread over several pairs whose clients start at random
// phases; the writer's period sweeps the host's phase within each pair.
constexpr int kLatencyPairs = 4;
constexpr int kLatencyPosesPerPair = 200;
constexpr auto kPosePeriod = 50500us;
constexpr auto kArrivalWait = 1s;  // after the last pose
constexpr auto kPassPeriod = 50ms;  // the bridges' pickup and remote-file cadence

std::string pose_line(std::uint64_t sequence) {
    std::ostringstream line;
    line << sequence << "\t100\t" << sequence * 10 << "\t0\t0\t0\t0\t0\t0\n";
    return line.str();
}

// Time a process's main thread spent on a CPU, in seconds, from the scheduler's nanosecond
// account (the clock ticks of /proc/<pid>/stat are 10 ms, a tenth of an idle bridge's second).
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    unsigned long long on_cpu_ns = 0;
    in >> on_cpu_ns;
    return static_cast<double>(on_cpu_ns) / 1e9;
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

double percentile(std::vector<double> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

// When the bridges of one pair touched their files, stamped as inotify reports it: the host's
// reads of local-pose.tsv (its first pickup after each write: it opens only changed files), the
// client's remote-file passes and each new remote-poses.tsv with the pose sequence it shows. The
// client's passes leave no trace of their own, so they are its 50 ms cadence anchored at each
// status.json it renames into place (all its timers start in its first pass and keep their slots).
class FileTimes {
public:
    FileTimes(const std::filesystem::path& host_dir, const std::filesystem::path& client_dir) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        host_watch_ = ::inotify_add_watch(fd_, host_dir.c_str(), IN_OPEN);
        client_watch_ = ::inotify_add_watch(fd_, client_dir.c_str(), IN_MOVED_TO);
        client_dir_ = client_dir;
        thread_ = std::thread([this] { watch(); });
    }
    ~FileTimes() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool ok() const { return fd_ >= 0 && host_watch_ >= 0 && client_watch_ >= 0; }

    struct Arrival {
        Clock::time_point at;
        std::uint64_t sequence;
    };
    std::vector<Clock::time_point> host_pickups() const { return copy(host_pickups_); }
    std::vector<Clock::time_point> client_passes() const {
        const std::vector<Clock::time_point> anchors = copy(client_status_writes_);
        std::vector<Clock::time_point> slots;
        for (std::size_t index = 0; index < anchors.size(); ++index) {
            const Clock::time_point end =
                index + 1 < anchors.size() ? anchors[index + 1] - kPassPeriod / 2 : anchors[index] + 1s;
            for (Clock::time_point at = anchors[index]; at < end; at += kPassPeriod) slots.push_back(at);
        }
        return slots;
    }
    std::vector<Arrival> arrivals() const {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    template <typename T>
    T copy(const T& list) const {
        std::lock_guard lock(mutex_);
        return list;
    }

    void watch() {
        alignas(inotify_event) char buffer[16384];
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            const Clock::time_point at = Clock::now();
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
                std::lock_guard lock(mutex_);
                if (event->wd == host_watch_ && (event->mask & IN_OPEN) && name == "local-pose.tsv") {
                    host_pickups_.push_back(at);
                } else if (event->wd == client_watch_ && (event->mask & IN_MOVED_TO) && name == "status.json") {
                    client_status_writes_.push_back(at);
                } else if (event->wd == client_watch_ && (event->mask & IN_MOVED_TO) && name == "remote-poses.tsv") {
                    std::istringstream line(testing::read_file(client_dir_ / "remote-poses.tsv"));
                    std::uint32_t player = 0;
                    std::uint64_t sequence = 0;
                    if (line >> player >> sequence) arrivals_.push_back({at, sequence});
                }
            }
        }
    }

    int fd_ = -1;
    int host_watch_ = -1;
    int client_watch_ = -1;
    std::filesystem::path client_dir_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> host_pickups_;
    std::vector<Clock::time_point> client_status_writes_;
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The first time in a sorted list at or after `at`.
std::optional<Clock::time_point> first_at_or_after(const std::vector<Clock::time_point>& times, Clock::time_point at) {
    const auto found = std::lower_bound(times.begin(), times.end(), at);
    if (found == times.end()) return std::nullopt;
    return *found;
}

struct LatencyFigures {
    std::vector<double> latency_ms;
    std::vector<double> floor_ms;
    std::size_t missed = 0;
    std::size_t floor_missed = 0;
};

// One pair's poses. A pose's latency runs from its write to the first remote-poses.tsv showing
// it; a pose that never shows (a later one showed first) is missed. Its floor is where it would
// show if handing it over took no time: at the first client pass after the first host pickup
// after its write; the floor misses it too when the next pose would reach that same pass.
void add_pair_figures(const std::vector<Clock::time_point>& written, const FileTimes& times, LatencyFigures& figures) {
    const auto pickups = times.host_pickups();
    const auto passes = times.client_passes();
    const auto arrivals = times.arrivals();
    std::vector<std::optional<Clock::time_point>> floor_shown;
    for (const Clock::time_point at : written) {
        const auto pickup = first_at_or_after(pickups, at);
        floor_shown.push_back(pickup ? first_at_or_after(passes, *pickup) : std::nullopt);
    }
    for (std::size_t index = 0; index < written.size(); ++index) {
        const std::uint64_t sequence = index + 1;
        std::optional<Clock::time_point> shown;
        for (const auto& arrival : arrivals) {
            if (arrival.at < written[index] || arrival.sequence < sequence) continue;
            if (arrival.sequence == sequence) shown = arrival.at;
            break;  // a later pose showed first: this one never will
        }
        if (shown) {
            figures.latency_ms.push_back(ms_between(written[index], *shown));
        } else {
            ++figures.missed;
        }
        const bool floor_superseded = index + 1 < written.size() && floor_shown[index + 1] == floor_shown[index];
        if (floor_shown[index] && !floor_superseded) {
            figures.floor_ms.push_back(ms_between(written[index], *floor_shown[index]));
        } else {
            ++figures.floor_missed;
        }
    }
}

void BM_PoseLatencyStreaming(benchmark::State& state) {
    for (auto _ : state) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> phase_us(0, 50'000);
        LatencyFigures figures;
        for (int pair_index = 0; pair_index < kLatencyPairs; ++pair_index) {
            ConnectedPair pair(std::chrono::microseconds(phase_us(random)));
            if (!pair.ok) {
                state.SkipWithError("bridges did not connect");
                return;
            }
            FileTimes times(pair.host.run().path(), pair.client->run().path());
            if (!times.ok()) {
                state.SkipWithError("inotify");
                return;
            }
            std::vector<Clock::time_point> written;
            const auto start = Clock::now() + 100ms;
            for (std::uint64_t sequence = 1; sequence <= kLatencyPosesPerPair; ++sequence) {
                std::this_thread::sleep_until(start + (sequence - 1) * kPosePeriod);
                pair.host.run().write("local-pose.tsv", pose_line(sequence));
                written.push_back(Clock::now());
            }
            std::this_thread::sleep_for(kArrivalWait);
            add_pair_figures(written, times, figures);
        }
        const double median = percentile(figures.latency_ms, 50);
        const double p99 = percentile(figures.latency_ms, 99);
        const double floor_median = percentile(figures.floor_ms, 50);
        const double floor_p99 = percentile(figures.floor_ms, 99);
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = p99;
        state.counters["max_ms"] = percentile(figures.latency_ms, 100);
        state.counters["floor_median_ms"] = floor_median;
        state.counters["floor_p99_ms"] = floor_p99;
        state.counters["median_vs_floor"] = floor_median > 0 ? median / floor_median : 0;
        state.counters["p99_vs_floor"] = floor_p99 > 0 ? p99 / floor_p99 : 0;
        state.counters["poses"] = static_cast<double>(figures.latency_ms.size() + figures.missed);
        state.counters["missed"] = static_cast<double>(figures.missed);
        state.counters["floor_missed"] = static_cast<double>(figures.floor_missed);
    }
}
BENCHMARK(BM_PoseLatencyStreaming)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A client bridge killed with SIGKILL and started again on its run directory (so under its
// identity) is refused with identity_active until the host's timeout drops the dead connection;
// each refused start ends its bridge, so it is started again every 250 ms, as a launcher would.
void BM_CrashedClientRejoin(benchmark::State& state) {
    for (auto _ : state) {
        ConnectedPair pair;
        if (!pair.ok) {
            state.SkipWithError("bridges did not connect");
            return;
        }
        const std::filesystem::path run = pair.client->run().path();
        pair.client->process().kill();
        const auto killed = Clock::now();
        std::filesystem::remove(run / "status.json");
        int refused = 0;
        bool joined = false;
        while (!joined && Clock::now() - killed < 60s) {
            ChildProcess again(testing::kBridgeBinary,
                               {"--role", "client", "--run-dir", run.string(), "--port", std::to_string(pair.port),
                                "--address", "127.0.0.1"});
            wait_until([&] { return testing::read_file(run / "status.json").find("\"connected\":true") != std::string::npos ||
                                    again.wait(0ms).has_value(); },
                       5s);
            joined = testing::read_file(run / "status.json").find("\"connected\":true") != std::string::npos;
            if (joined) {
                state.counters["refused_for_s"] = std::chrono::duration<double>(Clock::now() - killed).count();
                pair.client->run().write("stop.request", "");
                again.wait();
                break;
            }
            again.wait();
            ++refused;
            std::filesystem::remove(run / "status.json");
            std::this_thread::sleep_for(250ms);
        }
        const std::string log = testing::read_file(run / "bridge.log");
        std::size_t identity_active = 0;
        for (std::size_t at = log.find("reason=identity_active"); at != std::string::npos;
             at = log.find("reason=identity_active", at + 1)) {
            ++identity_active;
        }
        state.counters["starts_refused"] = refused;
        state.counters["refused_identity_active"] = static_cast<double>(identity_active);
        state.counters["rejoined"] = joined ? 1 : 0;
    }
}
BENCHMARK(BM_CrashedClientRejoin)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both bridges of a connected pair with nothing to do, beside a connected pair of bare ENet loops
// servicing at the same 5 ms (the yardstick) and a process that only pauses 5 ms at a time as the
// loop does between passes (the floor), all over the same 10 s.
void BM_IdleConnectedBridgeCpu(benchmark::State& state) {
    for (auto _ : state) {
        ConnectedPair pair;
        if (!pair.ok) {
            state.SkipWithError("bridges did not connect");
            return;
        }
        const std::string bare_port = std::to_string(free_udp_port());
        ChildProcess bare_host(TIRRAMUND_BARE_ENET_LOOP_BINARY, {"host", bare_port});
        std::this_thread::sleep_for(100ms);
        ChildProcess bare_client(TIRRAMUND_BARE_ENET_LOOP_BINARY, {"client", bare_port});
        ChildProcess floor(TIRRAMUND_PASS_PAUSE_FLOOR_BINARY, {});
        std::this_thread::sleep_for(1s);
        constexpr int kMeasured = 5;
        const pid_t pids[kMeasured] = {pair.host.process().pid(), pair.client->process().pid(), bare_host.pid(),
                                       bare_client.pid(), floor.pid()};
        double before[kMeasured];
        for (int i = 0; i < kMeasured; ++i) before[i] = cpu_seconds(pids[i]);
        const auto start = Clock::now();
        std::this_thread::sleep_for(10s);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const char* names[kMeasured] = {"host_cpu_percent", "client_cpu_percent", "bare_host_cpu_percent",
                                        "bare_client_cpu_percent", "floor_cpu_percent"};
        double percent[kMeasured];
        for (int i = 0; i < kMeasured; ++i) {
            percent[i] = 100.0 * (cpu_seconds(pids[i]) - before[i]) / wall;
            state.counters[names[i]] = percent[i];
        }
        state.counters["host_vs_bare"] = percent[2] > 0 ? percent[0] / percent[2] : 0;
        state.counters["client_vs_bare"] = percent[3] > 0 ? percent[1] / percent[3] : 0;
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
