#pragma once
// The presentation catalogue (tirramund_presentation_catalog): the items near the local character
// with their world object keys, nearest first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "native/game/game_calls.hpp"

namespace tirramund::native {

inline constexpr std::size_t kCatalogMaxLines = 60;
inline constexpr float kCatalogMaxDistance = 5000.0f;

inline constexpr std::string_view kActiveTestWorldRequired = "ERROR: active test world required";
inline constexpr std::string_view kLoadedWorldRequired = "ERROR: loaded world required";

struct CatalogItem {
    float distance = 0;
    std::string definition;
    std::string key;
    std::uintptr_t actor = 0;
    Vec3f location{};
    std::string path;
};

// One line per item: distance, definition, key, actor address, x, y, z, path, separated by tabs.
std::string catalog_line(const CatalogItem& item);

// The lines sorted by distance (ties by the line text), the nearest 60, each ending in a line feed.
std::string catalog_text(const std::vector<CatalogItem>& items);

}  // namespace tirramund::native
