// One file worker cycle against a real temporary run directory holding what a running session has:
// three remote poses with their avatars, owners, nameplates, clock control and presentation files.
// The cycle is the worker's work beside its 20 ms pause; "changed" also rewrites the status text.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/bone_snapshot.hpp"
#include "exchange/file_names.hpp"
#include "exchange/record_stream.hpp"
#include "exchange/remote_poses.hpp"
#include "native/worker/file_worker.hpp"

namespace {

namespace fs = std::filesystem;
namespace names = tirramund::exchange::file_names;
namespace exchange = tirramund::exchange;

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// Binary mode keeps the encoded bytes unchanged.
void put(const fs::path& directory, std::string_view name, const std::string& content) {
    std::ofstream(directory / fs::path(name), std::ios::binary) << content;
}

// Copies by range, not as a C string, so zero bytes inside the encoded data survive.
std::string text_of(const exchange::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Creates the directory and fills it; the caller must remove it.
fs::path session_directory() {
    std::string pattern = (fs::temp_directory_path() / "tirramund-bench-XXXXXX").string();
    // mkdtemp writes the generated name over the X characters, so it needs a writable string, not
    // a temporary path.
    const fs::path directory = mkdtemp(pattern.data());
    std::vector<exchange::RemotePose> poses;
    for (std::uint32_t member = 7; member <= 9; ++member) {
        exchange::RemotePose remote;
        // Members 7, 8 and 9 become players 2, 3 and 4. The owners and nameplates below name the
        // same three members.
        remote.player = member - 5;
        remote.pose.sequence = 100;
        remote.pose.member = member;
        remote.pose.location = {1000.5, -2000.25, 300};
        poses.push_back(remote);
        exchange::BoneSnapshot snapshot;
        snapshot.sequence = 1;
        snapshot.member = member;
        snapshot.skeleton = 3;
        snapshot.bones.resize(120);
        put(directory, names::remote_avatar(member), text_of(exchange::encode_bone_snapshot(snapshot)));
    }
    put(directory, names::kRemotePoses, exchange::format_remote_poses(poses));
    put(directory, names::kRemoteOwners, "owners-v1\n7\n8\n9\n");
    put(directory, names::kRemoteNameplates, "7\tAnna\n8\tBoris\n9\tVera\n");
    put(directory, names::kClockControl, "2\t1\t0\t1\t43200\t0\t17\n");
    std::vector<exchange::PresentationEvent> events(32);
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Sequences run from 1 to 32, above the 0 written to the acknowledgement file.
        events[i].sequence = i + 1;
        events[i].member = 7;
        events[i].kind = exchange::PresentationKind::sound_cue;
        events[i].sound_name = "footstep_dirt";
    }
    put(directory, names::kRemotePresentation, text_of(exchange::write_record_stream(events)));
    put(directory, names::kPresentationAck, "0");
    return directory;
}

// Runs one worker over the directory for all iterations, so files left untouched are the same from
// cycle to cycle. The shared state is declared before the worker and so outlives it.
void worker_cycle(benchmark::State& state, bool status_changes) {
    const fs::path directory = session_directory();
    tirramund::native::SharedState shared;
    shared.run_directory = directory;
    shared.status_text = "active\nlocal_member=4";
    tirramund::native::FileWorker worker(shared, nullptr);
    std::int64_t now = 0;
    std::uint64_t cycles = 0;
    for (auto _ : state) {
        if (status_changes) {
            // The lock ends with this block, before cycle() runs, so the worker can take the mutex
            // itself. Building the text and locking count towards the changed figure.
            std::lock_guard lock(shared.mutex);
            // The counter makes each text differ from the last: ticks=1, ticks=2 and so on.
            shared.status_text = "active\nticks=" + std::to_string(++cycles);
        }
        worker.cycle(now);
        // Steps the time by the 20 ms pause without sleeping, so the worker sees its usual cadence
        // while only its work is timed.
        now += 20'000'000;
    }
    // Removed after the loop, outside the timing.
    fs::remove_all(directory);
}

void BM_WorkerCycleUnchanged(benchmark::State& state) { worker_cycle(state, false); }
void BM_WorkerCycleStatusChanged(benchmark::State& state) { worker_cycle(state, true); }

BENCHMARK(BM_WorkerCycleUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerCycleStatusChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
