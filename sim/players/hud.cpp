/*
 * Measures and records HUD text instead of rendering it. The HUD object carries the address of a
 * HudRecording; hud_draw starts a new frame in it, and draw_text converts the engine string to
 * UTF-8 and adds it with its colour, position and scale. Texts are kept until the next hud_draw,
 * while the frame and text totals keep growing. A mutex in the recording lets other threads read
 * while the game draws.
 */
#include "sim/players/hud.hpp"

#include <cmath>

#include "sim/engine/engine_string.hpp"
#include "sim/engine/hud.hpp"

namespace tirramund::sim {
namespace {


// Longest text the HUD measures or draws, in UTF-16 units.
constexpr std::int32_t kMaxTextUnits = 4096;

// UTF-16 units of an engine string without its terminator; empty when malformed.
std::u16string engine_text(const engine::EngineString* text) {
    // The length counts the terminator, so "Hi" has length 3 and yields 2 units, and a length of 1
    // is an empty string.
    if (text == nullptr || text->data == nullptr || text->length <= 1 || text->length > kMaxTextUnits) return {};
    return std::u16string(text->data, static_cast<std::size_t>(text->length - 1));
}

// Unpaired surrogates become U+FFFD.
std::string to_utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        // A high surrogate followed by a low one is joined and both units are consumed: D83D DE00
        // becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as the bytes F0 9F 98
        // 80.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(text[++i]) - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        // The code point's size picks one to four bytes: the first byte carries the length mark
        // and top bits, and each later byte carries six bits. U+FFFD takes three, EF BF BD.
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

HudRecording* recording_of(std::uintptr_t hud) {
    return reinterpret_cast<HudRecording*>(get<std::uintptr_t>(hud + kHudRecording));
}

// The game's HUD draw of one frame: a fresh canvas, nothing drawn on it yet.
void TIRRAMUND_GAME_ABI hud_draw(std::uintptr_t hud) {
    if (HudRecording* recording = recording_of(hud)) recording->begin_frame();
}

void TIRRAMUND_GAME_ABI text_size(std::uintptr_t, const engine::EngineString* text, float* width, float* height,
                                  std::uintptr_t, float scale) {
    // Width counts UTF-16 units, so a surrogate pair measures as two glyphs. "Hi" at scale 2 is 2
    // * 8 * 2 = 32 wide and 32 high; empty or malformed text measures 0 by 0.
    const std::u16string units = engine_text(text);
    *width = static_cast<float>(units.size()) * kGlyphWidth * scale;
    *height = units.empty() ? 0.0f : kLineHeight * scale;
}

void TIRRAMUND_GAME_ABI draw_text(std::uintptr_t hud, const engine::EngineString* text, const float* colour, float x,
                                  float y, std::uintptr_t, float scale, bool) {
    HudRecording* recording = recording_of(hud);
    if (recording == nullptr) return;
    recording->record(DrawnText{to_utf8(engine_text(text)), colour[0], colour[1], colour[2], colour[3], x, y, scale});
}

}  // namespace

void HudRecording::begin_frame() {
    std::lock_guard lock(mutex_);
    texts_.clear();
    ++frames_;
}

void HudRecording::record(DrawnText text) {
    std::lock_guard lock(mutex_);
    // Counted before the cap is checked, so the 257th text of a frame raises the total but is not
    // kept.
    ++total_;
    if (texts_.size() < kMaxDrawnTextsPerFrame) texts_.push_back(std::move(text));
}

std::vector<DrawnText> HudRecording::frame_texts() const {
    // The result is a copy made under the lock, so it stays valid when the next frame clears the
    // list.
    std::lock_guard lock(mutex_);
    return texts_;
}

std::uint64_t HudRecording::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::uint64_t HudRecording::total_texts() const {
    std::lock_guard lock(mutex_);
    return total_;
}

Hud create_hud(ObjectArena& objects, std::uintptr_t player_controller, HudRecording& recording, float width,
               float height) {
    Hud hud;
    hud.object = objects.create("GCHUD", kHudObjectSize);
    hud.canvas = objects.create("Canvas", kCanvasObjectSize);
    put(hud.object + engine::hud::kOwner, player_controller);
    put(hud.object + engine::hud::kCanvas, hud.canvas);
    // Only the address is stored, so the recording must outlive each draw on this HUD.
    put(hud.object + kHudRecording, reinterpret_cast<std::uintptr_t>(&recording));
    set_canvas_size(hud, width, height);
    return hud;
}

void set_canvas_size(const Hud& hud, float width, float height) {
    put(hud.canvas + engine::canvas::kWidth, width);
    put(hud.canvas + engine::canvas::kHeight, height);
}

void install_hud_functions(GameImage& image) {
    image.set_body<GameFunctionId::hud_draw>(&hud_draw);
    image.set_body<GameFunctionId::text_size>(&text_size);
    image.set_body<GameFunctionId::draw_text>(&draw_text);
}

}  // namespace tirramund::sim
