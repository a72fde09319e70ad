#pragma once
// The HUD of the stand-in: a HUD object owned by the player controller with its canvas, the game's
// HUD draw of each frame, text measuring and text drawing. What is drawn is recorded per frame, so
// tests can read it.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kHudObjectSize = 1024;
inline constexpr std::size_t kCanvasObjectSize = 128;
// Stand-in-only HUD field: its HudRecording.
inline constexpr std::size_t kHudRecording = 960;
// Texts recorded per frame; more are counted but not kept.
inline constexpr std::size_t kMaxDrawnTextsPerFrame = 256;
// Text metrics at scale 1: every character this wide, every line this high.
inline constexpr float kGlyphWidth = 8.0f;
inline constexpr float kLineHeight = 16.0f;

struct DrawnText {
    std::string text;  // UTF-8
    float red = 0, green = 0, blue = 0, alpha = 0;
    float x = 0, y = 0;
    float scale = 0;
};

class HudRecording {
public:
    void begin_frame();
    void record(DrawnText text);
    // The texts drawn since the current frame's HUD draw began.
    std::vector<DrawnText> frame_texts() const;
    std::uint64_t frames() const;
    std::uint64_t total_texts() const;

private:
    mutable std::mutex mutex_;
    std::vector<DrawnText> texts_;
    std::uint64_t frames_ = 0;
    std::uint64_t total_ = 0;
};

struct Hud {
    std::uintptr_t object = 0;
    std::uintptr_t canvas = 0;
};

// A HUD of player_controller recording into recording, with a canvas of the given size.
Hud create_hud(ObjectArena& objects, std::uintptr_t player_controller, HudRecording& recording, float width,
               float height);
void set_canvas_size(const Hud& hud, float width, float height);

// Installs HUD draw, text size and draw text.
void install_hud_functions(GameImage& image);

}  // namespace tirramund::sim
