// The presentation channel, capture and replay against a stand-in clan world: the engine's own
// frame calls the animation update, the bone finalisation and (for a character's sounds) the audio
// function through their slots, which hold the module's detours.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/native/support/adapter_world.hpp"
#include "exchange/bone_snapshot.hpp"
#include "exchange/pose_line.hpp"
#include "native/game/detours.hpp"
#include "native/game/mesh_identity.hpp"
#include "native/session/presentation_events.hpp"
#include "sim/characters/audio.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"
#include "sim/image/game_calls.hpp"
#include "sim/characters/skeleton.hpp"

namespace adapter_test {
namespace {

namespace exchange = tirramund::exchange;
using exchange::Bone;
using exchange::PresentationEvent;

// Tests of received events give a real sequence and member. Tests that publish pass 0 for both,
// and the queued event then carries the local member.
PresentationEvent sound_cue(std::uint64_t sequence, std::uint32_t member, std::string name) {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = member;
    event.kind = exchange::PresentationKind::sound_cue;
    event.sound_name = std::move(name);
    return event;
}

// Copies all four components of each part, because tests compare whole bones for equality as well
// as by distance.
std::vector<Bone> as_bones(const std::vector<sim::BoneTransform>& pose) {
    std::vector<Bone> bones(pose.size());
    for (std::size_t b = 0; b < pose.size(); ++b) {
        for (std::size_t i = 0; i < 4; ++i) {
            bones[b].rotation[i] = pose[b].rotation[i];
            bones[b].translation[i] = pose[b].translation[i];
            bones[b].scale[i] = pose[b].scale[i];
        }
    }
    return bones;
}

// Compares x, y and z and leaves out the fourth component. The loop follows a's length, so b needs
// at least as many bones; an empty a gives 0.
float largest_translation_difference(const std::vector<Bone>& a, const std::vector<Bone>& b) {
    float largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(a[i].translation[k] - b[i].translation[k]));
    }
    return largest;
}

// Tests put received events and bone snapshots into the shared state, step the clock by 60 ms so
// that a full cycle takes them in, and then look at the simulated meshes and audio components, the
// counters and the log queue.
class PresentationTest : public AdapterWorld {
protected:
    void SetUp() override {
        AdapterWorld::SetUp();
        // The hooks go in before the frames that bring the run to active, so those frames already
        // pass through the detours.
        hook(native::Hook::pre_update_animation, sim::GameFunctionId::pre_update_animation,
             reinterpret_cast<void*>(&native::pre_update_animation_detour));
        hook(native::Hook::finalize_bone_transform, sim::GameFunctionId::finalize_bone_transform,
             reinterpret_cast<void*>(&native::finalize_bone_transform_detour));
        hook(native::Hook::audio, sim::GameFunctionId::audio_play, reinterpret_cast<void*>(&native::audio_detour));
        frames_until("active");
        ASSERT_EQ(first_line(), "active") << status();
        g_now += 60 * kMs;  // a full cycle is due at the next frame
        // What the start published (the local equipment) is not what these tests look at.
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.outgoing_events.clear();
        shared.presentation_log_queue.clear();
    }

    // What installing the detour does: the slot leads to the detour, the trampoline to the body.
    void hook(native::Hook hook, sim::GameFunctionId function, void* detour) {
        // The slot's target must be read before the next line replaces it. In the other order the
        // trampoline would lead back to the detour, which would then call itself without end.
        native::set_trampoline(hook, image_.slot_target(function));
        image_.set_function_body(function, detour);
    }

    // Makes member a puppet of player 2 standing where it stands, after one full cycle.
    void puppet(std::uint32_t member_id) {
        const sim::Vec3 at = location(member_id);
        // The record repeats the member's present location, so becoming a puppet does not move it.
        // The sequence is raised first, so each record is newer than the one before, starting at
        // 1.
        records({pose(2, ++pose_sequence_, member_id, at.x, at.y, at.z)});
        g_now += 60 * kMs;
        // The clock has already moved by 60 ms, so a frame of 0 ms runs the full cycle without
        // adding time that blending tests would have to account for.
        frame(0);
        ASSERT_TRUE(session().remote.entries.contains(member_id));
    }

    // Replaces the whole list. The module may meet the same events again in later cycles and must
    // tell them apart by sequence.
    void received(std::vector<PresentationEvent> events) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.received_presentation = std::move(events);
    }
    // Holds one snapshot per member, so a later one replaces the earlier.
    void avatar(const exchange::BoneSnapshot& snapshot) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.remote_avatars[snapshot.member] = snapshot;
    }
    // Returns a copy made under the lock, so the caller can inspect it while frames go on;
    // outgoing() does the same.
    std::vector<std::string> log_lines() const {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        return shared.presentation_log_queue;
    }
    std::deque<native::QueuedEvent> outgoing() const {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        return shared.outgoing_events;
    }

    std::uintptr_t mesh(std::uint32_t id) const { return member(id).body.mesh; }
    // Uses the module's own identity function and the session's identities, so a snapshot built
    // from it matches what the module compares against.
    std::uint64_t skeleton(std::uint32_t id) const {
        return native::skeleton_identity(session().game, session().mesh_identities, mesh(id));
    }
    std::vector<Bone> shown(std::uint32_t id) const { return as_bones(sim::shown_bones(mesh(id))); }
    float relative_z(std::uint32_t id) const {
        // The transform begins with the translation as floats, so 8 bytes in is z.
        return sim::get<float>(mesh(id) + sim::engine::skeletal_mesh::kRelativeTransform + 8);
    }
    std::vector<std::string> sounds_on(std::uint32_t id) const {
        return sim::sounds_played_on(sim::audio_component_of(actor(id)));
    }

    // A snapshot of member's skeleton in the stride pose of phase, its mesh lowered to z.
    exchange::BoneSnapshot snapshot(std::uint32_t id, std::uint64_t time, float phase, float z) const {
        exchange::BoneSnapshot s;
        // The time given serves as the snapshot's sequence.
        s.sequence = time;
        s.member = id;
        // The identity comes from the member's current mesh, so the snapshot fits it by default. A
        // test of a mismatch has to alter this field afterwards.
        s.skeleton = skeleton(id);
        s.component.location = {0, 0, z};
        s.component.rotation = {0, -90, 0};
        s.bones = as_bones(sim::stride_pose(phase));
        return s;
    }

    std::uint64_t pose_sequence_ = 0;
};

TEST_F(PresentationTest, ReceivedSoundCuePlaysOnceOnThePuppetWhoseOwnSoundsAreMuted) {
    puppet(kRemote);
    received({sound_cue(100, kRemote, "Play_Greeting")});
    for (int i = 0; i < 5; ++i) {
        g_now += 60 * kMs;
        frame(0);  // the worker hands over the same list every cycle
    }
    // Five full cycles saw cue 100, yet it sounds once: an applied sequence is remembered.
    EXPECT_EQ(sounds_on(kRemote), std::vector<std::string>{"Play_Greeting"});
    EXPECT_EQ(counters().sound_applied, 1u);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"100\tприменено\tпримат=12\tзвук=Play_Greeting\n"});

    // A return of 0 means nothing was played. The game's own call on a puppet is muted, while the
    // cue reached the same audio component.
    EXPECT_EQ(sim::post_character_sound(image_, actor(kRemote), u"Play_Own_Step"), 0u) << "the game's own sound";
    EXPECT_EQ(sounds_on(kRemote).size(), 1u);
    EXPECT_EQ(counters().sound_captures, 0u) << "a puppet's sound is nobody's cue";

    // The list again contains cue 100, already applied, next to the new 101, so only Play_Laugh
    // may be added.
    received({sound_cue(100, kRemote, "Play_Greeting"), sound_cue(101, kRemote, "Play_Laugh")});
    g_now += 60 * kMs;
    frame(0);
    EXPECT_EQ(sounds_on(kRemote), (std::vector<std::string>{"Play_Greeting", "Play_Laugh"}));
}

TEST_F(PresentationTest, CueForAPuppetWithoutAudioComponentFailsOnceAndIsCounted) {
    puppet(kRemote);
    sim::put<std::uint64_t>(actor(kRemote) + sim::engine::character::kAudioComponent, 0);  // unresolvable
    // Compared as a difference, since earlier frames may have counted faults of their own.
    const std::uint64_t faults = counters().presentation_faults;
    received({sound_cue(300, kRemote, "Play_Call")});
    // Four full cycles offer the same cue, but the count may rise by only one: a failed
    // application is settled and not retried.
    for (int i = 0; i < 4; ++i) {
        g_now += 60 * kMs;
        frame(0);
    }
    EXPECT_TRUE(sounds_on(kRemote).empty());
    EXPECT_EQ(counters().sound_applied, 0u);
    EXPECT_EQ(counters().presentation_faults, faults + 1) << "recorded as applied: not tried again";
    const std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start and the end of the line are fixed; the reason between them is left open.
    EXPECT_EQ(lines[0].rfind("300\tошибка применения ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\tпримат=12\tзвук=Play_Call\n"), std::string::npos) << lines[0];
}

TEST_F(PresentationTest, EventForAMemberWithoutPuppetIsAppliedOnceThePuppetExists) {
    // kElder has no puppet yet. Unlike a failed application, this leaves the cue pending: three
    // cycles pass with no sound and no log line.
    received({sound_cue(200, kElder, "Play_Call")});
    for (int i = 0; i < 3; ++i) {
        g_now += 60 * kMs;
        frame(0);
    }
    EXPECT_EQ(counters().sound_applied, 0u);
    EXPECT_TRUE(log_lines().empty());
    // puppet() runs a full cycle itself, and the cue is still in the shared list, so it is applied
    // before the helper returns.
    puppet(kElder);
    EXPECT_EQ(sounds_on(kElder), std::vector<std::string>{"Play_Call"});
    EXPECT_EQ(counters().sound_applied, 1u);
}

TEST_F(PresentationTest, LocalCharactersSoundsArePublishedAsSoundCues) {
    // The call goes through the hooked slot. A result other than 0 shows that the detour let the
    // sound play as well as capturing it.
    EXPECT_NE(sim::post_character_sound(image_, actor(kPlayed), u"Play_Step"), 0u);
    ASSERT_EQ(outgoing().size(), 1u);
    const auto event = exchange::decode_presentation_event(outgoing().front().record);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, exchange::PresentationKind::sound_cue);
    EXPECT_EQ(event->member, kPlayed);
    EXPECT_EQ(event->sound_name, "Play_Step");
    EXPECT_EQ(counters().sound_captures, 1u);
    // The logged sequence must be the one inside the encoded record, so a log line can be matched
    // to what was sent.
    EXPECT_EQ(log_lines(), std::vector<std::string>{std::to_string(event->sequence) +
                                                    "\tотправка\tпримат=11\tзвук=Play_Step\n"});

    // A tab (9) lies below the allowed range and é above it. Both sounds play, but neither is
    // queued nor counted, and a tab would also break the tab-separated log line.
    EXPECT_NE(sim::post_character_sound(image_, actor(kPlayed), u"Play\tStep"), 0u) << "it still plays";
    EXPECT_NE(sim::post_character_sound(image_, actor(kPlayed), u"Play_Stép"), 0u);
    EXPECT_EQ(outgoing().size(), 1u) << "names outside 32..126 are not published";
    EXPECT_EQ(counters().sound_captures, 1u);
}

TEST_F(PresentationTest, EventWithoutLocalMemberCountsAFaultAndIsNeitherLoggedNorQueued) {
    // Member 0 stands for no local member, so the event has no one to be sent for.
    session().local.member = 0;
    const std::uint64_t faults = counters().presentation_faults;
    EXPECT_FALSE(native::publish_event(session(), sound_cue(0, 0, "Play_Step")));
    EXPECT_EQ(counters().presentation_faults, faults + 1);
    EXPECT_TRUE(outgoing().empty());
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(PresentationTest, EventsOfAMemberPlayedBeforeLeaveTheQueueWithTheFirstEventOfTheNext) {
    EXPECT_TRUE(native::publish_event(session(), sound_cue(0, 0, "Play_Step")));
    EXPECT_TRUE(native::publish_event(session(), sound_cue(0, 0, "Play_Step")));
    session().local.member = kRemote;  // the player now plays another member
    // The queue holds two events of kPlayed at this point. Publishing for kRemote removes both
    // before adding its own, which leaves one.
    EXPECT_TRUE(native::publish_event(session(), sound_cue(0, 0, "Play_Call")));
    ASSERT_EQ(outgoing().size(), 1u) << "the bridge would refuse the earlier member's events for ever";
    EXPECT_EQ(outgoing().front().member, kRemote);
    // Dropping the earlier member's events is deliberate and must not be counted as the queue
    // overflowing.
    EXPECT_EQ(counters().presentation_overflows, 0u);
}

TEST_F(PresentationTest, WalkingCharactersBonesAreCapturedEveryFiftyMilliseconds) {
    clan_world().walking().walk(actor(kPlayed), 1, 0, 150, 10);
    frames(30);  // 510 ms
    // With 17 ms frames a 50 ms interval ends on the third frame, at 51 ms. Thirty frames
    // therefore give about ten captures, and the bounds allow one either way.
    EXPECT_GE(counters().bone_captures, 9u);
    EXPECT_LE(counters().bone_captures, 11u);
    exchange::Bytes blob;
    {
        // The inner scope gives up the lock as soon as the blob is copied, before the decoding and
        // the calls that follow.
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        blob = shared.local_avatar_blob;
    }
    const auto captured = exchange::decode_bone_snapshot(blob);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->member, kPlayed);
    EXPECT_EQ(captured->skeleton, skeleton(kPlayed));
    ASSERT_EQ(captured->bones.size(), static_cast<std::size_t>(sim::kSkeletonBones));
    // Phase 0 is the standing pose, so a difference shows that the bones were read after the
    // animation had moved them.
    EXPECT_NE(captured->bones, as_bones(sim::stride_pose(0))) << "walking moves the pose";
    EXPECT_FLOAT_EQ(captured->component.location[2], -88.0f);
    // The pose line carries the animation sample of a walking character.
    const std::string pose_text = published_pose_line();
    const auto line = exchange::parse_pose_line(pose_text);
    ASSERT_TRUE(line && line->extension) << pose_text;
    EXPECT_EQ(line->extension->state, 1u);
    // Float A gives back the walking speed of 150 passed to walk() above.
    EXPECT_NEAR(line->extension->float_a, 150.0, 1.0);
    EXPECT_FALSE(field("local_visual").empty());
}

TEST_F(PresentationTest, PoseLineCarriesFlagEAndFloatBAsTheAnimationMeansThem) {
    const std::uintptr_t instance =
        sim::get<std::uintptr_t>(mesh(kPlayed) + sim::engine::skeletal_mesh::kAnimationInstance);
    // Gives a default extension if the line cannot be parsed, so the test reports a failure
    // instead of reading an empty optional.
    const auto published = [] {
        const auto line = exchange::parse_pose_line(published_pose_line());
        EXPECT_TRUE(line && line->extension) << published_pose_line();
        return line && line->extension ? *line->extension : exchange::PoseExtension{};
    };
    clan_world().walking().walk(actor(kPlayed), 1, 0, 150, 10);
    frames(30);
    EXPECT_EQ(published().flag_e, 1u) << "walking";
    clan_world().walking().stop(actor(kPlayed));
    // Enough frames for the standing state to be published. The phase no longer advances, so the
    // value read from memory now can be compared with one published earlier.
    frames(30);
    const float stride_phase = sim::get<float>(instance + sim::kAnimationStridePhase);
    // A phase of 0 would make the comparison below pass even if float B were never filled in.
    ASSERT_GT(stride_phase, 0.0f);
    EXPECT_EQ(published().flag_e, 0u) << "standing";
    EXPECT_NEAR(published().float_b, stride_phase, 1e-4) << "where the stride stopped";
}

TEST_F(PresentationTest, UnpublishableBonesAreNeverPublished) {
    const std::uintptr_t transform = mesh(kPlayed) + sim::engine::skeletal_mesh::kRelativeTransform;
    // One stride past the first bone array is the second, the one the mesh shows.
    const std::uintptr_t shown_array = mesh(kPlayed) + sim::engine::skeletal_mesh::kBoneArrays +
                                       sim::engine::skeletal_mesh::kBoneArrayStride;
    const std::uintptr_t many = objects_.allocate(513 * sizeof(sim::BoneTransform));
    // Each transform takes 48 bytes and starts with its rotation, so offset 12 is the quaternion's
    // w. The bones are then valid, and their number is the only thing to refuse.
    for (int i = 0; i < 513; ++i) sim::put(many + static_cast<std::size_t>(i) * 48 + 12, 1.0f);  // unit quaternions
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the addresses are
        // passed in as arguments.
        void (*spoil)(std::uintptr_t transform, std::uintptr_t shown_array, std::uintptr_t many);
    };
    const Case cases[] = {
        {"a component value of 10001", [](std::uintptr_t t, std::uintptr_t, std::uintptr_t) { sim::put(t + 8, 10001.0f); }},
        {"513 bones",
         [](std::uintptr_t, std::uintptr_t a, std::uintptr_t m) {
             sim::put(a + sim::engine::skeletal_mesh::kBoneArrayData, m);
             sim::put<std::int32_t>(a + sim::engine::skeletal_mesh::kBoneArrayCount, 513);
             sim::put<std::int32_t>(a + sim::engine::skeletal_mesh::kBoneArrayCapacity, 513);
         }},
    };
    for (const Case& item : cases) {
        // Four frames are 68 ms, more than the 50 ms interval, so a good capture has been made
        // before the baseline is taken. In the second round it also shows that the restored mesh
        // is accepted again.
        frames(4);
        const std::uint64_t before = counters().bone_captures;
        ASSERT_GT(before, 0u);
        const auto saved_data = sim::get<std::uintptr_t>(shown_array);
        const auto saved_z = sim::get<float>(transform + 8);
        // The game animates between the module's capture attempts, so the spoiled state is set
        // again each frame.
        for (int i = 0; i < 10; ++i) {
            // Ten frames are 170 ms, so several captures fall due while the state is spoiled.
            item.spoil(transform, shown_array, many);
            frame();
        }
        EXPECT_EQ(counters().bone_captures, before) << item.what;
        // Both cases are undone here whichever one ran. A z of 10001 left in place would make the
        // 513-bone case pass for the wrong reason.
        sim::put(shown_array, saved_data);
        sim::put<std::int32_t>(shown_array + sim::engine::skeletal_mesh::kBoneArrayCount, sim::kSkeletonBones);
        sim::put<std::int32_t>(shown_array + sim::engine::skeletal_mesh::kBoneArrayCapacity, sim::kSkeletonBones);
        sim::put(transform + 8, saved_z);
    }
}

TEST_F(PresentationTest, PuppetBonesBlendFromItsOwnPoseOverOneHundredMillisecondsAndReadBack) {
    puppet(kRemote);
    // Kept before the snapshot arrives, as the start of the blend to compare with.
    const std::vector<Bone> own = shown(kRemote);
    const exchange::BoneSnapshot target = snapshot(kRemote, 5'000'000, 2.0f, -60.0f);
    avatar(target);
    g_now += 60 * kMs;
    frame(0);  // the full cycle takes the snapshot in: its arrival is now
    // The frame before took the snapshot in after its bones were finalised, so this is the first
    // to apply it, with no time passed since arrival.
    frame(0);
    EXPECT_LT(largest_translation_difference(shown(kRemote), own), 1e-4f) << "alpha 0 at arrival";
    EXPECT_FLOAT_EQ(relative_z(kRemote), -88.0f);
    frame(50);
    // The blend runs from -88 to -60, a distance of 28. After 50 of 100 ms half of it is done: -88
    // + 14 = -74.
    EXPECT_NEAR(relative_z(kRemote), -74.0f, 1e-3f) << "halfway after 50 ms";
    frame(50);
    EXPECT_LT(largest_translation_difference(shown(kRemote), target.bones), 1e-4f) << "the snapshot after 100 ms";
    EXPECT_FLOAT_EQ(relative_z(kRemote), -60.0f);
    const native::BoneRecord& record = session().remote.entries.at(kRemote).bones;
    // The frames at 0, 50 and 100 ms after arrival each applied the snapshot once; the one that
    // took it in did not.
    EXPECT_EQ(record.applications, 3u);
    EXPECT_EQ(record.refusals, 0u);
    EXPECT_EQ(record.largest_difference, 0.0f) << "what was written is what the mesh shows";
    g_now += 60 * kMs;
    frame(0);
    // The field begins with the member and its applications. The frame just run is the fourth, and
    // being a full cycle it also publishes the count.
    EXPECT_EQ(field("remote_bones_12").substr(0, 5), "12,4,") << status();
}

TEST_F(PresentationTest, PuppetAnimationUpdatesAreCountedAndWhatItsInstanceShowsIsReported) {
    puppet(kRemote);
    // Taken after puppet(), whose own frame may already have counted updates.
    const std::uint64_t before = session().remote.entries.at(kRemote).animation_updates;
    frames(5);
    EXPECT_EQ(session().remote.entries.at(kRemote).animation_updates, before + 5) << "one update per frame";
    // A standing puppet: float A, state and flag E 0, float B its stride phase.
    const std::uintptr_t instance =
        sim::get<std::uintptr_t>(mesh(kRemote) + sim::engine::skeletal_mesh::kAnimationInstance);
    // A full cycle is needed to publish the fields. Its frame updates the animation once more,
    // hence before + 6 below.
    g_now += 60 * kMs;
    frame(0);
    EXPECT_EQ(field("remote_animation_updates_12"), std::to_string(before + 6)) << status();
    const float phase = sim::get<float>(instance + sim::engine::animation_instance::kFloatB);
    std::ostringstream expected;
    // The order is float A, state, flag E, float B. The phase is written with the stream's default
    // precision, which the published text has to match.
    expected << "0,0,0," << phase;
    EXPECT_EQ(field("remote_animation_actual_12"), expected.str()) << status();
    // The local character is sampled, never counted as a puppet.
    EXPECT_TRUE(field("remote_animation_updates_11").empty());
}

TEST_F(PresentationTest, PuppetMeshOfAnotherSkeletonKeepsTheEnginesPose) {
    puppet(kRemote);
    exchange::BoneSnapshot other = snapshot(kRemote, 5'000'000, 2.0f, -60.0f);
    // One changed bit is enough to make it another skeleton; the bones themselves stay usable.
    other.skeleton ^= 1;
    avatar(other);
    g_now += 60 * kMs;
    frames(6);  // the first takes the snapshot in after its finalisation
    EXPECT_LT(largest_translation_difference(shown(kRemote), as_bones(sim::stride_pose(0))), 1e-4f);
    EXPECT_FLOAT_EQ(relative_z(kRemote), -88.0f);
    const native::BoneRecord& record = session().remote.entries.at(kRemote).bones;
    EXPECT_EQ(record.applications, 0u);
    // Of the six frames the first only takes the snapshot in, and the other five each refuse it. A
    // refusal is an expected outcome, so the fault counter stays at 0.
    EXPECT_EQ(record.refusals, 5u);
    EXPECT_EQ(counters().bone_faults, 0u);
}

TEST_F(PresentationTest, SpectatorBodyGetsItsComponentTransformBackAfterThreeSecondsWithoutHostData) {
    // SetUp has already brought up an ordinary run; this starts again as a spectator, who mirrors
    // the host's pose of the same member.
    start(kPlayed, true);
    records({pose(1, 1, kPlayed, 0, 0, 100)});
    frames_until("active");
    ASSERT_FALSE(field("spectating").empty()) << status();
    avatar(snapshot(kPlayed, 7'000'000, 1.0f, -50.0f));
    // Ten frames of 20 ms are 200 ms, past the 100 ms blend, so the mesh has reached the
    // snapshot's own height.
    for (int i = 0; i < 10; ++i) frame(20);
    EXPECT_FLOAT_EQ(relative_z(kPlayed), -50.0f) << "the host's view of this member";
    EXPECT_GT(counters().host_bone_updates, 0u);
    EXPECT_EQ(counters().bone_captures, 0u) << "a spectator publishes no bones";
    // One jump past the 3 s limit, with neither poses nor bones arriving. The next frame has to
    // put the transform back.
    g_now += 3100 * kMs;
    frame();
    EXPECT_FLOAT_EQ(relative_z(kPlayed), -88.0f) << "back as when mirroring began";
}

TEST_F(PresentationTest, SpectatorStopsApplyingHostBonesThatStopArrivingWhilePosesGoOn) {
    start(kPlayed, true);
    std::uint64_t sequence = 1;
    records({pose(1, sequence, kPlayed, 0, 0, 100)});
    frames_until("active");
    ASSERT_FALSE(field("spectating").empty()) << status();
    avatar(snapshot(kPlayed, 7'000'000, 1.0f, -50.0f));
    // Sends a newer pose before each 20 ms frame, so the host's poses stay fresh and only the
    // bones grow old.
    const auto play_with_poses = [&](int count) {
        for (int i = 0; i < count; ++i) {
            records({pose(1, ++sequence, kPlayed, 0, 0, 100)});
            frame(20);
        }
    };
    play_with_poses(10);
    ASSERT_FLOAT_EQ(relative_z(kPlayed), -50.0f);
    // The snapshot still lies in the shared state, but its sequence does not change: age counts
    // from its arrival, not from its presence.
    play_with_poses(155);  // 3.1 s with no newer bones
    // Read once the limit has passed. Another 200 ms with fresh poses must not add a single bone
    // update.
    const std::uint64_t updates = counters().host_bone_updates;
    play_with_poses(10);
    EXPECT_EQ(counters().host_bone_updates, updates);
    EXPECT_FLOAT_EQ(relative_z(kPlayed), -88.0f) << "back as when mirroring began";
}

}  // namespace
}  // namespace adapter_test
