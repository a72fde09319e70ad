// The HUD as the nameplate detour uses it: the per-frame HUD draw at its offset, canvas, owner,
// projection through the player's camera, text measuring, and the recording of drawn text.

#include <string>

#include "tests/sim/support/clan_world_fixture.hpp"
#include "sim/players/controller.hpp"

namespace tirramund::sim::testing_support {
namespace {

// A stand-in detour on the HUD draw: the game's draw, then one text, as the module's detour does.
engine::FunctionType<GameFunctionId::hud_draw> g_original_hud_draw = nullptr;
// The detour is a plain function with the game's calling convention and cannot capture anything,
// so it finds these pointers in globals. Both must be set before it is installed, as it calls them
// unchecked.
engine::FunctionType<GameFunctionId::draw_text> g_draw_text = nullptr;
std::u16string g_text = u"Дара";

// The game's draw runs first and the text is added after it, within the same frame.
void TIRRAMUND_GAME_ABI hud_draw_detour(std::uintptr_t hud) {
    g_original_hud_draw(hud);
    // The engine string only points at these units, so the local copy has to live until the draw
    // call returns.
    std::u16string units = g_text;
    // Length and capacity both count the terminating zero: four letters give 5.
    const engine::EngineString text{units.data(), static_cast<std::int32_t>(units.size() + 1),
                                    static_cast<std::int32_t>(units.size() + 1)};
    const float colour[4] = {1.0f, 0.96f, 0.81f, 1.0f};
    g_draw_text(hud, &text, colour, 100.0f, 50.0f, 0, 1.1f, false);
}

TEST_F(ClanWorldTest, HudBelongsToThePlayerControllerWithItsCanvas) {
    const std::uintptr_t hud = clan->hud().object;
    EXPECT_EQ(field(hud, engine::hud::kOwner), clan->game_player().controller);
    const std::uintptr_t canvas = field(hud, engine::hud::kCanvas);
    EXPECT_EQ(get<float>(canvas + engine::canvas::kWidth), 1920.0f);
    EXPECT_EQ(get<float>(canvas + engine::canvas::kHeight), 1080.0f);

    std::u16string units = u"Bran";
    const engine::EngineString text{units.data(), 5, 5};
    float width = 0, height = 0;
    image.function<GameFunctionId::text_size>()(hud, &text, &width, &height, 0, 1.1f);
    // The string was passed with length 5, but the terminator takes no width: four glyphs, scaled
    // by 1.1.
    EXPECT_FLOAT_EQ(width, 4 * kGlyphWidth * 1.1f);
    EXPECT_FLOAT_EQ(height, kLineHeight * 1.1f);
}

TEST_F(ClanWorldTest, EachFrameDrawsTheHudThroughItsOffsetAndRecordsTheTexts) {
    // Read before the body is replaced, so that it holds the game's own draw. A detour that found
    // itself here would call itself without end.
    g_original_hud_draw = reinterpret_cast<engine::FunctionType<GameFunctionId::hud_draw>>(image.slot_target(GameFunctionId::hud_draw));
    g_draw_text = image.function<GameFunctionId::draw_text>();
    image.set_function_body(GameFunctionId::hud_draw, reinterpret_cast<void*>(&hud_draw_detour));

    tick();
    auto texts = clan->hud_recording().frame_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Дара");
    EXPECT_EQ(texts[0].x, 100.0f);
    EXPECT_EQ(texts[0].y, 50.0f);
    EXPECT_EQ(texts[0].green, 0.96f);
    EXPECT_EQ(texts[0].scale, 1.1f);
    // Two more frames bring the totals to 1 + 2 = 3, while frame_texts() holds only the latest
    // frame.
    tick(2);
    EXPECT_EQ(clan->hud_recording().frame_texts().size(), 1u) << "each frame starts on a fresh canvas";
    EXPECT_EQ(clan->hud_recording().total_texts(), 3u);
    EXPECT_EQ(clan->hud_recording().frames(), 3u);
}

TEST_F(ClanWorldTest, ProjectionLooksFromBehindThePlayedBody) {
    tick();  // the camera follows the played body at (0, 0, 100), facing +x
    const auto project = image.function<GameFunctionId::project_to_screen>();
    const std::uintptr_t controller = clan->game_player().controller;
    float screen[2] = {};
    // Straight ahead at the height of the camera, so the point lands in the centre of the 1920 by
    // 1080 canvas.
    const float ahead[3] = {600.0f, 0.0f, 100.0f + kCameraHeight};
    ASSERT_TRUE(project(controller, ahead, screen, true));
    EXPECT_NEAR(screen[0], 960.0f, 1e-3);
    EXPECT_NEAR(screen[1], 540.0f, 1e-3);
    // Screen y grows downwards, so a point higher in the world has a smaller y. World +y is to the
    // right for a camera facing +x.
    const float right_and_up[3] = {600.0f, 100.0f, 300.0f + kCameraHeight};
    ASSERT_TRUE(project(controller, right_and_up, screen, true));
    EXPECT_GT(screen[0], 960.0f);
    EXPECT_LT(screen[1], 540.0f);
    // Far enough back to lie behind the camera as well as the body, where no screen position
    // exists and the call reports false.
    const float behind[3] = {-1000.0f, 0.0f, 100.0f};
    EXPECT_FALSE(project(controller, behind, screen, true));
}

}  // namespace
}  // namespace tirramund::sim::testing_support
