#pragma once
// The module's Lua-callable exports: every name the mod's scripts may load. An export is defined in
// its own source file with TIRRAMUND_LUA_EXPORT (export_frame.hpp), which only accepts these names.

#include <array>
#include <string_view>

namespace tirramund::native {

inline constexpr std::size_t kExportCount = 18;

inline constexpr std::array<std::string_view, kExportCount> kExportNames = {
    "tirramund_bridge_probe",
    "tirramund_checkpoint",
    "tirramund_clan_records",
    "tirramund_game_identity",
    "tirramund_native_start",
    "tirramund_native_status",
    "tirramund_native_stop",
    "tirramund_presentation_catalog",
    "tirramund_select_member",
    "tirramund_set_member_update",
    "tirramund_spectator_start",
    "tirramund_test_axis",
    "tirramund_test_carry",
    "tirramund_test_combat",
    "tirramund_test_equipment",
    "tirramund_test_modifier",
    "tirramund_test_recruitment",
    "tirramund_title_login",
};

constexpr bool is_export_name(std::string_view name) {
    for (const auto& entry : kExportNames) {
        if (entry == name) return true;
    }
    return false;
}

}  // namespace tirramund::native
