// The calls the stand-in's engine makes where the game makes them: through each function's thunk,
// with the function's own argument list, so whatever holds the slot (a body or a detour) gets them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/sim/support/clan_world_fixture.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"
#include "sim/image/game_calls.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim::testing_support {
namespace {

// One recorded call; a and b hold whatever further arguments a recorder wants checked. Seconds are
// compared exactly, which works because the frame time is passed along without arithmetic.
struct Call {
    std::string function;
    std::uintptr_t object;
    float seconds = 0;
    std::uint64_t a = 0, b = 0;
    bool operator==(const Call&) const = default;
};
// Bodies are installed as plain function pointers and can't capture a test's state, so the
// recorders write to globals.
std::vector<Call> g_calls;
void* g_return_address = nullptr;
std::uint32_t g_target[2] = {};

void TIRRAMUND_GAME_ABI record_animation(std::uintptr_t instance, float seconds, std::uint64_t a, std::uint64_t b) {
    g_calls.push_back({"PreUpdateAnimation", instance, seconds, a, b});
}
void TIRRAMUND_GAME_ABI record_bones(std::uintptr_t mesh) { g_calls.push_back({"FinalizeBoneTransform", mesh}); }
// If this were inlined, the return address would be that of the enclosing function, not of the
// place that made the request.
__attribute__((noinline)) void TIRRAMUND_GAME_ABI record_sleep(std::uintptr_t time_cycle, std::uint32_t* target) {
    g_return_address = __builtin_return_address(0);
    g_calls.push_back({"sleep request", time_cycle});
    g_target[0] = target[0];
    g_target[1] = target[1];
}
std::uint32_t TIRRAMUND_GAME_ABI record_sound(std::uintptr_t component, const engine::EngineString* name) {
    // The length goes into a, and b is 1 only if the name starts with F and its last counted
    // character is the terminator.
    g_calls.push_back({"audio", component, 0, static_cast<std::uint64_t>(name->length),
                       name->data[0] == u'F' && name->data[name->length - 1] == 0 ? 1u : 0u});
    // A value other than 0 tells a call that reached this recorder from one that was never made.
    return 7;
}

class EngineCallsTest : public ClanWorldTest {
protected:
    // gtest builds a new fixture for each test, so calls recorded by an earlier test are gone.
    EngineCallsTest() { g_calls.clear(); }
};

TEST_F(EngineCallsTest, EveryFunctionStartsWithItsZeroBody) {
    GameImage fresh;
    for (const auto& info : engine::kGameFunctions) EXPECT_TRUE(fresh.has_zero_body(info.id)) << info.name;
    const engine::EngineString name{nullptr, 0, 0};
    // Address 1 and a null name would fault if anything read them; the zero body just returns 0.
    EXPECT_EQ(fresh.call<GameFunctionId::audio_play>(std::uintptr_t{1}, &name), 0u);
}

TEST_F(EngineCallsTest, EachFrameAnimatesEveryBodyThenFinalisesItsBones) {
    image.set_body<GameFunctionId::pre_update_animation>(&record_animation);
    image.set_body<GameFunctionId::finalize_bone_transform>(&record_bones);
    tick();
    // Each body's animation is followed directly by its own bones, in member_ids() order. Five
    // members have bodies, so ten calls are expected.
    std::vector<Call> expected;
    for (const std::uint32_t id : clan->member_ids()) {
        const Character& body = clan->member(id)->body;
        if (body.actor == 0) continue;
        ASSERT_EQ(get<std::uintptr_t>(body.mesh + engine::skeletal_mesh::kAnimationInstance), body.animation_instance);
        // a and b stay 0 here, so the engine must pass zeros for the last two arguments.
        expected.push_back({"PreUpdateAnimation", body.animation_instance, kFrameSeconds});
        expected.push_back({"FinalizeBoneTransform", body.mesh});
    }
    EXPECT_EQ(g_calls, expected);

    // A replaced body is animated instead of the one it replaces.
    const Character old = clan->member(kAdult)->body;
    const Character replacement = clan->replace_body(kAdult);
    g_calls.clear();
    tick();
    const auto animated = [&](std::uintptr_t mesh) {
        // Exactly one call counts, so a body finalised twice in a frame fails as well.
        return std::count(g_calls.begin(), g_calls.end(), Call{"FinalizeBoneTransform", mesh}) == 1;
    };
    EXPECT_TRUE(animated(replacement.mesh));
    EXPECT_FALSE(animated(old.mesh));
}

TEST_F(EngineCallsTest, ABedsSleepRequestReturnsToTheGamesOwnCallSite) {
    image.set_body<GameFunctionId::time_cycle_sleep_request>(&record_sleep);
    const std::uintptr_t time_cycle = objects.create("TimeCycle", 512);
    std::uint32_t target[2] = {1200, 3};
    request_sleep_from_bed(image, time_cycle, target);
    ASSERT_EQ(g_calls, (std::vector<Call>{{"sleep request", time_cycle}}));
    // Code that tells callers apart by return address must see the address the game's own call
    // would leave.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g_return_address), image.address(engine::kSleepRequestReturnRva));
    EXPECT_EQ(g_target[0], 1200u);
    EXPECT_EQ(g_target[1], 3u);
}

TEST_F(EngineCallsTest, ACharactersSoundGoesToItsOwnAudioComponent) {
    image.set_body<GameFunctionId::audio_play>(&record_sound);
    // Eight zero bytes clear the weak reference, so it resolves to nothing.
    put<std::uint64_t>(actor(kAdult) + engine::character::kAudioComponent, 0);  // a body without one
    EXPECT_EQ(post_character_sound(image, actor(kAdult), u"Footstep"), 0u) << "no audio component";
    EXPECT_TRUE(g_calls.empty());

    const std::uintptr_t component = objects.create("AkComponent", 256);
    put_weak_reference(actor(kAdult) + engine::character::kAudioComponent, component);
    EXPECT_EQ(post_character_sound(image, actor(kAdult), u"Footstep"), 7u);
    // "Footstep" has 8 characters, so the length with its terminator is 9, and the final 1 is
    // record_sound's check of the text.
    EXPECT_EQ(g_calls, (std::vector<Call>{{"audio", component, 0, 9, 1}}));
}

}  // namespace
}  // namespace tirramund::sim::testing_support
