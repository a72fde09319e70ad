// Costs on the hot paths: the module encodes a bone snapshot and the bridge decodes it
// every 50 ms per player; presentation streams and pose lines are parsed every cycle.
#include <benchmark/benchmark.h>

#include "exchange/bone_snapshot.hpp"
#include "exchange/pose_line.hpp"
#include "exchange/presentation_event.hpp"
#include "exchange/record_stream.hpp"

using namespace tirramund::exchange;

namespace {

// Sizes the snapshot to kBoneSnapshotMaxBones, so the loop encodes and decodes as many bones as
// that constant allows, with values that vary from bone to bone.
BoneSnapshot full_skeleton() {
    BoneSnapshot s;
    s.sequence = 1767139200000000;
    s.member = 7;
    s.skeleton = 0xABCDEF;
    s.bones.resize(kBoneSnapshotMaxBones);
    for (std::size_t i = 0; i < s.bones.size(); ++i) {
        // f grows by 1/512 per bone: index 256 gives f = 0.5, hence rotation x 0.25, translation x
        // 50 and scale z 1.5.
        const float f = static_cast<float>(i) / 512.0f;
        s.bones[i].rotation = {f * 0.5f, -0.25f, 0.1f, 0.8f};
        s.bones[i].translation = {f * 100.0f, -3.5f, 12.0f, 0};
        s.bones[i].scale = {1, 1, 1 + f, 0};
    }
    return s;
}

// Gives every slot the same non-empty strings and numbers, so no slot is left at its defaults. The
// event is used alone by the single-record benchmark and copied 256 times by the stream one.
PresentationEvent equipment_event() {
    PresentationEvent e;
    e.sequence = 1767139200000001;
    e.member = 7;
    e.kind = PresentationKind::equipment_snapshot;
    for (EquipmentSlot& slot : e.equipment.slots) {
        slot.item_key = "pcbf29ce484222325";
        slot.item_definition = "BP_Spear_Stone_C";
        slot.item_path = "/Game/Maps/Valley/PersistentLevel.BP_Spear_Stone_C_12";
        slot.holder_location = {1200.5f, -300.25f, 40};
        slot.item_fraction = 0.75f;
        slot.item_value = 12;
        slot.item_integers = {1, 2, 3, -1, 0};
    }
    e.equipment.child_on_back = 9;
    return e;
}

void TRB1EncodeDecode512Bones(benchmark::State& state) {
    const BoneSnapshot snapshot = full_skeleton();
    for (auto _ : state) {
        Bytes bytes = encode_bone_snapshot(snapshot);
        auto decoded = decode_bone_snapshot(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    // The byte rate counts this fixed size per iteration, not bytes.size(). If full_skeleton() or
    // the encoding changes size, the number has to follow or the rate is off.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 10302);
}
BENCHMARK(TRB1EncodeDecode512Bones);

void TRG3Kind1EncodeDecode(benchmark::State& state) {
    const PresentationEvent event = equipment_event();
    for (auto _ : state) {
        Bytes bytes = encode_presentation_event(event);
        auto decoded = decode_presentation_event(bytes);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(TRG3Kind1EncodeDecode);

void RecordStreamParse256(benchmark::State& state) {
    std::vector<PresentationEvent> events(256, equipment_event());
    // The copies start with one shared sequence; adding the index makes them distinct and
    // ascending, from 1767139200000001 to 1767139200000256.
    for (std::size_t i = 0; i < events.size(); ++i) events[i].sequence += i;
    // Written once ahead of the loop, so only the parsing is timed.
    const Bytes stream = write_record_stream(events);
    for (auto _ : state) {
        auto records = read_presentation_events(stream, kRemotePresentationMaxRecords);
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(RecordStreamParse256);

// Input of both pose benchmarks: 18 tab-separated fields closed by a newline.
const char kNativePose[] =
    "918273\t7\t-12503.4561\t32500.125\t-87.5\t-1.25\t179.899994\t0.5\t0\t2\t312.5\t3\t16\t0\t1\t12.5\t1\t0\n";

void PoseLineParse(benchmark::State& state) {
    for (auto _ : state) {
        auto pose = parse_pose_line(kNativePose);
        benchmark::DoNotOptimize(pose);
    }
}
BENCHMARK(PoseLineParse);

void PoseLineFormat12Digits(benchmark::State& state) {
    // Dereferenced without a check, so kNativePose must stay a line that parse_pose_line accepts.
    // Parsing before the loop keeps it out of the formatting time.
    const PoseLine pose = *parse_pose_line(kNativePose);
    for (auto _ : state) {
        std::string line = format_pose_line(pose, kBridgePoseDigits);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(PoseLineFormat12Digits);

}  // namespace
