#pragma once
// A text the stand-in scripting host carries in its file, so tests can make a copy of the file that
// differs by exactly one byte and still loads.

namespace tirramund::sim {

inline constexpr char kHostMarker[] = "tirramund stand-in scripting host, pinned by the module";

}  // namespace tirramund::sim
