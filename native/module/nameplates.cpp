/*
 * Draws names above remote characters each time the game draws its HUD. The detour lets the game
 * draw first, then draw_frame gathers the HUD and canvas values, copies the shared names under
 * their mutex and keeps those whose remote entry is recent and still matches the member's
 * character. draw_one places and draws each remaining name, or skips it. Failures never reach the
 * game: a name or the whole frame is left out.
 */
#include "native/module/nameplates.hpp"

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "native/game/actor_pose.hpp"
#include "native/game/detours.hpp"
#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/session/native_state.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
namespace sig = layout::signatures;
using F = layout::GameFunctionId;

constexpr float kShadowColour[4] = {0.04f, 0.03f, 0.02f, 0.95f};
constexpr float kTextColour[4] = {1.0f, 0.96f, 0.81f, 1.0f};


bool finite(float v) { return std::isfinite(v); }

// What all names of one HUD draw have in common, read once by draw_frame before the first name.
struct Frame {
    GameImage image;
    std::uintptr_t hud = 0;
    std::uintptr_t controller = 0;
    float canvas_width = 0;
    float canvas_height = 0;
    Vec3f body_location{};
};

// Draws one name; true when it was drawn.
bool draw_one(const Frame& frame, std::uintptr_t actor, std::u16string name) {
    Vec3f origin{};
    Vec3f extent{};
    // Colliding components only; the screen position relative to the player's viewport.
    if (!platform::guarded_call(game_function_as<sig::ActorBounds>(frame.image, F::actor_bounds), actor, true,
                                origin.data(), extent.data())) {
        return false;
    }
    if (!finite(extent[2]) || extent[2] < kNameplateMinExtentZ || extent[2] > kNameplateMaxExtentZ) return false;
    // Negated so that a distance that is not a number is refused too, which covers an origin that
    // was never checked for being finite.
    if (!(squared_distance(origin, frame.body_location) <= kNameplateSquaredRange)) return false;
    // The extent is half the height, so origin plus extent is the top of the actor: 100 and 90
    // give 190, and the lift is added to that.
    const Vec3f anchor{origin[0], origin[1], origin[2] + extent[2] + kNameplateLift};
    float screen[2] = {0, 0};
    bool projected = false;
    if (!platform::guarded_call(game_function_as<sig::ProjectToScreen>(frame.image, F::project_to_screen), projected,
                                frame.controller, anchor.data(), screen, true) ||
        !projected || !finite(screen[0]) || !finite(screen[1])) {
        return false;
    }
    // The engine's string length counts the closing zero, so a name of 4 units has length 5. The
    // text points into name, which must not change until both draws are done.
    name.push_back(u'\0');
    const layout::EngineString text{name.data(), static_cast<std::int32_t>(name.size()),
                                    static_cast<std::int32_t>(name.size())};
    float width = 0;
    float height = 0;
    if (!platform::guarded_call(game_function_as<sig::TextSize>(frame.image, F::text_size), frame.hud, &text, &width,
                                &height, std::uintptr_t{0}, kNameplateScale) ||
        !finite(width) || !finite(height) || width <= 0 || height <= 0) {
        return false;
    }
    // Centres the text on the projected point and rests its lower edge there: point 400, 300 and
    // size 80 by 20 give x 360 and y 280.
    const float x = screen[0] - width * 0.5f;
    const float y = screen[1] - height;
    // A name that would cross an edge of the canvas is dropped whole, never cut.
    if (!(x >= 0 && y >= 0 && x + width < frame.canvas_width && y + height < frame.canvas_height)) return false;
    const auto draw = game_function_as<sig::DrawText>(frame.image, F::draw_text);
    // The shadow goes first, one pixel right and down, so the text lies over it. If the shadow
    // fails, the text is not tried.
    return platform::guarded_call(draw, frame.hud, &text, kShadowColour, x + 1, y + 1, std::uintptr_t{0},
                                  kNameplateScale, false) &&
           platform::guarded_call(draw, frame.hud, &text, kTextColour, x, y, std::uintptr_t{0}, kNameplateScale,
                                  false);
}

void draw_frame(std::uintptr_t hud) {
    AdapterSession* const session = running_session();
    if (session == nullptr) return;
    const std::uintptr_t body = session->local.body;
    const RemoteEntries& entries = session->remote.entries;
    if (body == 0 || entries.empty()) return;
    Frame frame;
    frame.image = session->start.image;
    frame.hud = hud;
    std::uintptr_t body_controller = 0;
    std::uintptr_t canvas = 0;
    // The HUD must belong to the controller that holds the local body; any other HUD gets no
    // names.
    if (!read_field(hud, offsets::kHudOwner, frame.controller) ||
        !read_field(body, offsets::kPawnController, body_controller) || frame.controller != body_controller ||
        frame.controller == 0 || !read_field(hud, offsets::kHudCanvas, canvas) ||
        !read_field(canvas, offsets::kCanvasWidth, frame.canvas_width) ||
        !read_field(canvas, offsets::kCanvasHeight, frame.canvas_height) || !(frame.canvas_width >= 1) ||
        !(frame.canvas_height >= 1) || !read_actor_location(body, frame.body_location)) {
        return;
    }
    const GameCalls& game = session->game;
    const std::int64_t now = session->now_ns();
    exchange::Nameplates names;
    {
        // The names are copied so that the mutex is released before the game is called.
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        names = shared.nameplates;
    }
    std::vector<std::pair<std::uintptr_t, std::u16string>> due;
    for (auto& [member, name] : names) {
        const auto entry = entries.find(member);
        if (entry == entries.end() || now - entry->second.last_update_ns >= kNameplateSilenceNs) {
            continue;
        }
        std::uintptr_t actor = 0;
        // The member's character must still be the actor that the remote entry recorded; otherwise
        // the name could appear over the wrong one.
        if (!game.member_character(session->start.clan, member, actor) || actor != entry->second.actor) continue;
        due.emplace_back(actor, std::move(name));
    }
    for (auto& [actor, name] : due) {
        if (draw_one(frame, actor, std::move(name))) session->counters.nameplates_drawn += 1;
    }
}

}  // namespace

// An exception must not pass into the game's own code, which called the detour.
void draw_nameplates(std::uintptr_t hud) noexcept {
    try {
        draw_frame(hud);
    } catch (...) {
        // The frame goes on without names.
    }
}

void TIRRAMUND_GAME_ABI hud_draw_detour(std::uintptr_t hud) {
    // The original draw has to run first, both to keep the game's HUD and to put the names on top
    // of it.
    trampoline_as<HudDrawFunction>(Hook::hud_draw)(hud);
    draw_nameplates(hud);
}

}  // namespace tirramund::native
