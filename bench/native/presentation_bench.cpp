// The presentation capture and replay and the presentation step on a stand-in clan world, through
// the detours in the game's slots. "Frame" is one engine frame's bone finalisation of four meshes of
// 512 bones: three puppets replaying their players' snapshots and the local character, captured every
// 50 ms (every third frame at 60 per second); it includes the stand-in's own finalisation (a copy of
// 512 bones per mesh). "Step" is the presentation step with 64 received sound cues waiting: all new
// (each played on its puppet) or all applied before.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "exchange/bone_snapshot.hpp"
#include "native/session/adapter_session.hpp"
#include "native/game/detours.hpp"
#include "native/game/mesh_identity.hpp"
#include "native/session/native_state.hpp"
#include "native/tick/presentation_step.hpp"
#include "platform/thread_id.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/engine/animation.hpp"
#include "sim/image/game_image.hpp"
#include "sim/world/game_thread.hpp"
#include "sim/characters/skeleton.hpp"

namespace {

namespace native = tirramund::native;
namespace sim = tirramund::sim;
namespace exchange = tirramund::exchange;
namespace mesh_fields = sim::engine::skeletal_mesh;

// One frame at 60 per second, rounded up: three frames make 50,000,001 ns, just past the 50 ms
// capture period, where 16,666,666 would make 49,999,998 and fall short.
constexpr std::int64_t kFrameNs = 16'666'667;
constexpr std::int32_t kBones = 512;
constexpr std::uint32_t kLocal = 11;
constexpr std::uint32_t kPuppets[] = {12, 13, 15};

// The time the session sees through bench_clock. It moves only when frame() or the finalisation
// benchmark adds kFrameNs, so results do not hang on how fast the machine runs.
std::int64_t g_now = 1'000'000'000'000;
std::int64_t bench_clock() { return g_now; }

struct BenchWorld {
    sim::GameImage image;
    sim::ObjectArena objects{image};
    sim::World world{image, objects};
    std::unique_ptr<sim::ClanWorld> clan;

    BenchWorld() {
        image.publish_as_main();
        world.make_current();
        sim::record_game_thread(image, tirramund::platform::current_thread_id());
        sim::ClanWorldOptions options;
        options.members = {{kLocal, "Arna", 2, 0, true, true, {0, 0, 100}, 0},
                           {12, "Bodvar", 2, 0, true, true, {600, 0, 100}, 0},
                           {13, "Ceinwen", 3, 0, true, true, {0, 600, 100}, 0},
                           {15, "Eirik", 2, 0, true, true, {-600, 0, 100}, 0}};
        options.played_member = kLocal;
        clan = std::make_unique<sim::ClanWorld>(image, objects, world, options);
        native::set_trampoline(native::Hook::world_tick,
                               reinterpret_cast<void*>(image.function_address(sim::GameFunctionId::world_tick)));
        hook(native::Hook::pre_update_animation, sim::GameFunctionId::pre_update_animation,
             reinterpret_cast<void*>(&native::pre_update_animation_detour));
        hook(native::Hook::finalize_bone_transform, sim::GameFunctionId::finalize_bone_transform,
             reinterpret_cast<void*>(&native::finalize_bone_transform_detour));
        hook(native::Hook::audio, sim::GameFunctionId::audio_play, reinterpret_cast<void*>(&native::audio_detour));

        native::ModuleState& state = native::module_state();
        state.image = native::GameImage{image.base(), image.size()};
        // The session gets bench_clock instead of a real clock, and is in place before running is
        // set and the first frame ticks.
        state.session = std::make_unique<native::AdapterSession>(
            native::SessionStart{state.image, clan->clan(), clan->game_player().object, false, kLocal, false},
            &bench_clock);
        state.running.store(true);
        // rfind with position 0 is a prefix test: frames run until the status starts with
        // "active", at most 60 of them, about one second of bench time.
        for (int i = 0; i < 60 && native::status_text().rfind("active", 0) != 0; ++i) frame();
        std::vector<exchange::RemotePose> poses;
        std::uint32_t player = 2;
        for (const std::uint32_t member : kPuppets) {
            exchange::RemotePose record;
            // Players are numbered 2, 3 and 4 for members 12, 13 and 15. Each pose below takes the
            // location where that member's body already stands.
            record.player = player++;
            record.pose.sequence = 1;
            record.pose.member = member;
            const sim::Vec3 at = sim::actor_location(clan->member(member)->body.actor);
            record.pose.location = {at.x, at.y, at.z};
            poses.push_back(record);
        }
        shared([&](native::SharedState& s) { s.remote_poses = poses; });
        for (int i = 0; i < 6; ++i) frame();
        // The bone arrays are replaced before snapshot() reads the skeleton identities from the
        // same meshes.
        for (const std::uint32_t member : {kLocal, 12u, 13u, 15u}) give_512_bones(member);
        // snapshot() runs while the shared state is locked here, so it must not call shared()
        // itself.
        shared([&](native::SharedState& s) {
            for (const std::uint32_t member : kPuppets) s.remote_avatars[member] = snapshot(member);
        });
        // Twelve frames are 200 ms of bench time, four capture periods, so the session has worked
        // with the new bones and avatars before anything is timed.
        for (int i = 0; i < 12; ++i) frame();
    }

    // Order matters: the slot's present target is saved as the trampoline before the detour
    // replaces it. The other way round, the detour could be handed itself as the original and call
    // itself without end.
    void hook(native::Hook hook, sim::GameFunctionId function, void* detour) {
        native::set_trampoline(hook, image.slot_target(function));
        image.set_function_body(function, detour);
    }
    // Runs edit with the shared state's mutex held, for setup and cleanup around the session's own
    // use of that state.
    template <class Edit>
    static void shared(Edit edit) {
        native::SharedState& s = native::shared_state();
        std::lock_guard lock(s.mutex);
        edit(s);
    }
    // Time moves before the tick, so the session sees a clock one frame later on each call.
    void frame() {
        g_now += kFrameNs;
        native::world_tick_detour(world.address(), sim::kLevelTickAll, 1.0f / 60);
    }
    std::uintptr_t mesh(std::uint32_t member) const { return clan->member(member)->body.mesh; }

    // Both bone arrays of the member's mesh hold 512 bones (the animation then leaves them alone).
    void give_512_bones(std::uint32_t member) {
        for (std::size_t index = 0; index < 2; ++index) {
            const std::uintptr_t data = objects.allocate(kBones * sizeof(sim::BoneTransform));
            for (std::int32_t b = 0; b < kBones; ++b) {
                // Identity rotation, unit scale and an x that repeats every 40 bones: bone 45 gets
                // translation (5, 1, 2).
                const sim::BoneTransform bone{{0, 0, 0, 1}, {float(b % 40), 1, 2, 0}, {1, 1, 1, 0}};
                sim::put(data + static_cast<std::size_t>(b) * sizeof(bone), bone);
            }
            // The two arrays lie kBoneArrayStride apart in the mesh. Data, count and capacity are
            // set together, so the header always describes the block just allocated.
            const std::uintptr_t array = mesh(member) + mesh_fields::kBoneArrays + index * mesh_fields::kBoneArrayStride;
            sim::put(array + mesh_fields::kBoneArrayData, data);
            sim::put(array + mesh_fields::kBoneArrayCount, kBones);
            sim::put(array + mesh_fields::kBoneArrayCapacity, kBones);
        }
    }

    exchange::BoneSnapshot snapshot(std::uint32_t member) {
        native::AdapterSession& session = *native::module_state().session;
        exchange::BoneSnapshot s;
        s.sequence = 5'000'000;
        s.member = member;
        s.skeleton = native::skeleton_identity(session.game, session.mesh_identities, mesh(member));
        s.component.location = {0, 0, -80};
        s.component.rotation = {0, -90, 0};
        s.bones.resize(kBones);
        for (std::int32_t b = 0; b < kBones; ++b) {
            // A unit quaternion (0.36 + 0.64 = 1). With the translation below, bone 45 is (15, 3,
            // 4) against (5, 1, 2) in the mesh, so a replayed pose differs from the one
            // give_512_bones wrote.
            s.bones[static_cast<std::size_t>(b)].rotation = {0, 0.6f, 0, 0.8f};
            s.bones[static_cast<std::size_t>(b)].translation = {float(b % 30), 3, 4, 0};
        }
        return s;
    }
};

// Built on first use and shared by the benchmarks here, so session state and counters carry over
// from one to the next. It is never deleted, so no teardown runs at exit.
BenchWorld& bench_world() {
    static BenchWorld* const world = new BenchWorld;
    return *world;
}

void BM_FinalizeBoneTransformFrame(benchmark::State& state) {
    BenchWorld& w = bench_world();
    const std::uintptr_t meshes[] = {w.mesh(12), w.mesh(13), w.mesh(15), w.mesh(kLocal)};
    native::AdapterSession& session = *native::module_state().session;
    const std::uint64_t captures = session.counters.bone_captures;
    for (auto _ : state) {
        // Only the clock and the four finalisations make up a frame here; the world tick is left
        // out of the timing.
        g_now += kFrameNs;
        for (const std::uintptr_t mesh : meshes) w.image.call<sim::GameFunctionId::finalize_bone_transform>(mesh);
    }
    // Guards against timing an idle path. Captures must have grown during this run, while the
    // fault and application counts are totals that also include the setup frames.
    if (session.counters.bone_captures == captures || session.counters.bone_faults != 0 ||
        session.remote.entries.at(12).bones.applications == 0) {
        state.SkipWithError("the frame did not replay and capture");
    }
}
BENCHMARK(BM_FinalizeBoneTransformFrame);

void BM_PresentationStep64Events(benchmark::State& state) {
    BenchWorld& w = bench_world();
    const bool fresh = state.range(0) != 0;
    native::AdapterSession& session = *native::module_state().session;
    std::vector<exchange::PresentationEvent> events;
    for (std::uint64_t i = 0; i < 64; ++i) {
        exchange::PresentationEvent e;
        e.sequence = 9'000'000 + i;
        // Cues go round the puppets: 22 to member 12 and 21 each to 13 and 15.
        e.member = kPuppets[i % 3];
        e.kind = exchange::PresentationKind::sound_cue;
        e.sound_name = "Play_Footstep_Gravel_" + std::to_string(i);
        events.push_back(e);
    }
    // Set once for the whole run; each iteration's step meets the same 64 cues.
    BenchWorld::shared([&](native::SharedState& s) { s.received_presentation = events; });
    const std::uintptr_t body = w.clan->member(kLocal)->body.actor;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            // Forgetting what was applied makes all 64 cues new again; the clearing itself is not
            // timed. Without it only the first step would play them.
            session.presentation.applied.clear();
            state.ResumeTiming();
        }
        native::presentation_step(session, body);
    }
    // The world outlives this benchmark, so the cues and the queued log entries are removed before
    // another run uses it.
    BenchWorld::shared([](native::SharedState& s) {
        s.received_presentation.clear();
        s.presentation_log_queue.clear();
    });
    if (session.counters.sound_applied == 0) state.SkipWithError("no sound cue was played");
}
// The run with new cues comes first and leaves their sequences applied, so the second starts with
// nothing new to play.
BENCHMARK(BM_PresentationStep64Events)->Arg(1)->Arg(0)->ArgName("new");

}  // namespace
