#pragma once
// Facts of host-game build 5495393 that both the module and the stand-in game rely on: its build
// identity, the offsets (RVAs) of the engine globals and game functions, and the object fields read at
// fixed offsets. They are named here once. The stand-in game keeps its own description of the build
// (sim/engine), so a value wrong here fails against it.
//
// What the bytes at each function must be (code identity) is not a layout fact: it lives in the
// pinned identity table of each build profile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tirramund::native::layout {

// Build identity, as carried by the image's CodeView debug record.
inline constexpr std::string_view kBuildNumber = "5495393";
inline constexpr std::string_view kBuildGuidText = "37585D76-E3F0-4158-B7DC-3A7734DCB0D8";
// The same GUID in its in-memory byte order (Data1..Data3 little-endian, then Data4).
inline constexpr std::array<std::uint8_t, 16> kBuildGuid = {
    0x76, 0x5D, 0x58, 0x37, 0xF0, 0xE3, 0x58, 0x41,
    0xB7, 0xDC, 0x3A, 0x77, 0x34, 0xDC, 0xB0, 0xD8};
inline constexpr std::uint32_t kBuildAge = 1;
inline constexpr std::uint32_t kCodeViewSignature = 0x53445352;  // "RSDS"

// Engine globals (RVAs).
inline constexpr std::uint32_t kGameThreadIdRva = 0x3612094;             // u32
inline constexpr std::uint32_t kGameThreadIdInitialisedRva = 0x36120B4;  // u8, non-zero once set
inline constexpr std::uint32_t kCurrentWorldRva = 0x381C278;             // pointer
// The item registry singleton (pointer). The real build must give this offset; this one is the stand-in's.
inline constexpr std::uint32_t kItemRegistryRva = 0x3800000;
// The second object registry singleton (pointer). The real build must give this offset too.
inline constexpr std::uint32_t kSecondObjectRegistryRva = 0x3800010;

// Data offsets the module reads whose values are the stand-in's, still to be taken from the real
// build; a profile of the real build never reads them (field_offset_known, pinned_identity.hpp).
enum class StandInField : std::uint8_t {
    second_object_registry,  // kSecondObjectRegistryRva
    class_default_object,    // offsets::kClassDefaultObject
    wound_record,            // offsets::kWoundsCurrentRecord and kWoundRecordKind
};

// Return address of the game's own call of the sleep request (the instruction after that call).
inline constexpr std::uint32_t kSleepRequestCallSiteRva = 0x512BAD;

// SizeOfImage must exceed this, so that the highest global the checks read lies inside the image.
inline constexpr std::uint32_t kMinimumImageSizeExclusive = 56697013;  // 0x36120B5

// Every game function any part of the module calls, hooks or checks. The stand-in places a function
// at each of these offsets.
enum class GameFunctionId : std::uint8_t {
    // hooked or called, checked at hook installation
    world_tick,
    pre_update_animation,
    finalize_bone_transform,
    audio_play,
    time_cycle_sleep_request,
    time_cycle_sleep_end,
    time_cycle_checked,
    recruitment_convert,
    hud_draw,
    combat_encounter_step,
    combat_damage,
    combat_suppressible,
    combat_query,
    combat_replicated,
    combat_set_health,
    combat_encounter,
    // called, checked at native start and spectator start
    get_member_character,
    move_actor,
    teleport_actor,
    set_actor_tick_enabled,
    is_actor_tick_enabled,
    quat_to_rotator,
    set_update_enabled,
    add_movement_input,
    input_key,
    set_logic_enabled,
    set_component_tick_enabled,
    is_component_tick_enabled,
    bot_follow,
    bot_checked,
    pickup_task,
    hand_slot_item,
    // checked by the exports and steps that call them
    title_login,
    resolve_weak_reference,
    save_request,
    switch_player,
    meteor_state_setter,
    // called without an identity check of their own
    find_class,
    construct_object,
    dispatch_event,
    path_name,
    free_memory,
    take_body,
    give_back_body,
    finish_custom_animation,
    actor_bounds,
    project_to_screen,
    text_size,
    draw_text,
    set_clock_value,
    time_cycle_refresh,
    time_cycle_apply,
    meteor_static_class,
    set_relative_location_and_rotation,
    set_relative_scale,
    item_registry_lookup,
    wound_request,
    finish_combat_first,
    finish_combat_second,
    // equipment, items, carried children and their retirement
    equip_item,
    unequip_slot,
    reload_slot,
    apply_item_data,
    init_item_data,
    fill_item_data,
    find_object_by_name,
    process_character_event,
    destroy_actor,
    drop_carried_child,
    derive_additive,
    attach_additive,
    attach_carried_child,
    second_registry_remove,
    set_weak_reference,
    // laboratory
    input_axis,
    placement,
    lethal_outcome,
    count
};

inline constexpr std::size_t kGameFunctionCount = static_cast<std::size_t>(GameFunctionId::count);

// Widest code identity of any function.
inline constexpr std::size_t kMaxCodeIdentityWidth = 24;

struct GameFunctionInfo {
    GameFunctionId id;
    std::uint32_t rva;
    // Bytes compared by its code identity; 0 when it is called without a check of its own.
    std::uint8_t identity_width;
    std::string_view name;
    // True when the RVA is the stand-in's, still to be taken from the real build: a profile of the
    // real build never calls such a function.
    bool stand_in_offset = false;
};

// In GameFunctionId order.
inline constexpr std::array<GameFunctionInfo, kGameFunctionCount> kGameFunctions = {{
    {GameFunctionId::world_tick, 0x16D4470, 15, "UWorld::Tick"},
    {GameFunctionId::pre_update_animation, 0x147C910, 14, "PreUpdateAnimation"},
    {GameFunctionId::finalize_bone_transform, 0x157F570, 9, "FinalizeBoneTransform"},
    {GameFunctionId::audio_play, 0x1E076D0, 10, "audio"},
    {GameFunctionId::time_cycle_sleep_request, 0x6B7E50, 7, "time cycle sleep request"},
    {GameFunctionId::time_cycle_sleep_end, 0x6B7EB0, 8, "time cycle sleep end"},
    {GameFunctionId::time_cycle_checked, 0x6B7D00, 10, "time cycle"},
    {GameFunctionId::recruitment_convert, 0x576920, 9, "recruitment conversion"},
    {GameFunctionId::hud_draw, 0x168FEB0, 8, "HUD draw"},
    {GameFunctionId::combat_encounter_step, 0x4429E0, 10, "combat"},
    {GameFunctionId::combat_damage, 0x1DFBB20, 10, "combat damage"},
    {GameFunctionId::combat_suppressible, 0x448F10, 7, "combat"},
    {GameFunctionId::combat_query, 0x441DD0, 10, "combat"},
    {GameFunctionId::combat_replicated, 0x449100, 10, "combat"},
    {GameFunctionId::combat_set_health, 0x1E0C340, 10, "set health"},
    {GameFunctionId::combat_encounter, 0x441370, 10, "combat encounter"},
    {GameFunctionId::get_member_character, 0x5B83B0, 22, "GetMemberCharacter"},
    {GameFunctionId::move_actor, 0x1441B30, 14, "move actor"},
    {GameFunctionId::teleport_actor, 0x1E11470, 9, "teleport actor"},
    {GameFunctionId::set_actor_tick_enabled, 0x1442650, 14, "set actor tick enabled"},
    {GameFunctionId::is_actor_tick_enabled, 0x143AF40, 8, "actor tick enabled"},
    {GameFunctionId::quat_to_rotator, 0x8E4BE0, 18, "quaternion to rotator"},
    {GameFunctionId::set_update_enabled, 0x5C6290, 16, "SetUpdateEnabled"},
    {GameFunctionId::add_movement_input, 0x17DE4E0, 15, "add movement input"},
    {GameFunctionId::input_key, 0x183B060, 15, "input key"},
    {GameFunctionId::set_logic_enabled, 0x1E0CEC0, 18, "set logic enabled"},
    {GameFunctionId::set_component_tick_enabled, 0x151B790, 14, "set component tick enabled"},
    {GameFunctionId::is_component_tick_enabled, 0x1514B30, 8, "component tick enabled"},
    {GameFunctionId::bot_follow, 0x57B990, 9, "bot follow"},
    {GameFunctionId::bot_checked, 0x58B0B0, 12, "bot following"},
    {GameFunctionId::pickup_task, 0x5B41B0, 12, "pickup task"},
    {GameFunctionId::hand_slot_item, 0x46B830, 8, "hand slot item"},
    {GameFunctionId::title_login, 0x7C84A0, 12, "title login"},
    {GameFunctionId::resolve_weak_reference, 0xADCE10, 15, "weak reference resolver"},
    {GameFunctionId::save_request, 0x73C480, 13, "save request"},
    {GameFunctionId::switch_player, 0x619CA0, 16, "UGCGamePlayer::SwitchPlayer"},
    {GameFunctionId::meteor_state_setter, 0x6B1350, 10, "meteor state setter"},
    {GameFunctionId::find_class, 0xAEA6B0, 0, "find class"},
    {GameFunctionId::construct_object, 0xAE97C0, 0, "construct object"},
    {GameFunctionId::dispatch_event, 0x6A7C60, 0, "dispatch event"},
    {GameFunctionId::path_name, 0xADF880, 0, "path name"},
    {GameFunctionId::free_memory, 0x882050, 0, "free memory"},
    {GameFunctionId::take_body, 0x17E2C80, 0, "take body from controller"},
    {GameFunctionId::give_back_body, 0x17E3190, 0, "give body back to controller"},
    {GameFunctionId::finish_custom_animation, 0x3FC660, 0, "finish custom animation"},
    {GameFunctionId::actor_bounds, 0x14328A0, 0, "actor bounds"},
    {GameFunctionId::project_to_screen, 0x1841300, 0, "project world to screen"},
    {GameFunctionId::text_size, 0x168A770, 0, "HUD text size"},
    {GameFunctionId::draw_text, 0x167C7C0, 0, "HUD draw text"},
    {GameFunctionId::set_clock_value, 0x6B96B0, 0, "set clock value"},
    {GameFunctionId::time_cycle_refresh, 0x6B7EE0, 0, "time cycle refresh"},
    {GameFunctionId::time_cycle_apply, 0x6B84E0, 0, "time cycle apply"},
    {GameFunctionId::meteor_static_class, 0x82EF50, 0, "meteor static class"},
    // Offsets the real build must give; these are the stand-in's.
    {GameFunctionId::set_relative_location_and_rotation, 0x1522000, 0, "set relative location and rotation", true},
    {GameFunctionId::set_relative_scale, 0x1522100, 0, "set relative scale", true},
    {GameFunctionId::item_registry_lookup, 0x5D0000, 0, "item registry lookup", true},
    {GameFunctionId::wound_request, 0x443400, 0, "wound request", true},
    {GameFunctionId::finish_combat_first, 0x443500, 0, "finish combat (outcome 4)", true},
    {GameFunctionId::finish_combat_second, 0x443600, 0, "finish combat (outcome 5)", true},
    // Offsets the real build must give; these are the stand-in's.
    {GameFunctionId::equip_item, 0x5E0000, 0, "equip item", true},
    {GameFunctionId::unequip_slot, 0x5E0100, 0, "unequip slot", true},
    {GameFunctionId::reload_slot, 0x5E0200, 0, "reload slot", true},
    {GameFunctionId::apply_item_data, 0x5E0300, 0, "apply item data", true},
    {GameFunctionId::init_item_data, 0x5E0400, 0, "initialise item data", true},
    {GameFunctionId::fill_item_data, 0x5E0500, 0, "fill item data", true},
    {GameFunctionId::find_object_by_name, 0x5E0600, 0, "find object by name", true},
    {GameFunctionId::process_character_event, 0x5E0700, 0, "process character event", true},
    {GameFunctionId::destroy_actor, 0x5E0800, 0, "destroy actor", true},
    {GameFunctionId::drop_carried_child, 0x5E0900, 0, "drop carried child", true},
    {GameFunctionId::derive_additive, 0x5E0A00, 0, "derive additive", true},
    {GameFunctionId::attach_additive, 0x5E0B00, 0, "spawn and attach additive", true},
    {GameFunctionId::attach_carried_child, 0x5E0C00, 0, "attach to carrying socket", true},
    {GameFunctionId::second_registry_remove, 0x5E0D00, 0, "second object registry removal", true},
    {GameFunctionId::set_weak_reference, 0x5E0E00, 0, "set weak reference", true},
    // Laboratory: offsets the real build must give; these are the stand-in's.
    {GameFunctionId::input_axis, 0x183C000, 0, "input axis", true},
    {GameFunctionId::placement, 0x1E11600, 0, "placement", true},
    {GameFunctionId::lethal_outcome, 0x443700, 0, "lethal outcome", true},
}};

constexpr const GameFunctionInfo& game_function(GameFunctionId id) {
    return kGameFunctions[static_cast<std::size_t>(id)];
}

constexpr bool game_function_table_in_order() {
    for (std::size_t i = 0; i < kGameFunctionCount; ++i) {
        if (static_cast<std::size_t>(kGameFunctions[i].id) != i) return false;
        if (kGameFunctions[i].identity_width > kMaxCodeIdentityWidth) return false;
    }
    return true;
}
static_assert(game_function_table_in_order());

// Object fields read at fixed offsets (bytes from the object's start).
namespace offsets {
inline constexpr std::size_t kWorldSaveManager = 400;    // pointer
inline constexpr std::size_t kWorldTimeSeconds = 1936;   // f32
inline constexpr std::size_t kSaveManagerClan = 176;     // pointer

// Title widget W and its owner O, read by the active title input check.
inline constexpr std::size_t kTitleWidgetOwner = 80;          // pointer O, non-null
inline constexpr std::size_t kTitleWidgetInputHandler = 240;  // pointer, non-null
inline constexpr std::size_t kTitleWidgetHidden = 64;         // byte, 0
inline constexpr std::size_t kTitleOwnerInputActive = 728;    // byte at O, 1
inline constexpr std::size_t kTitleOwnerActiveWidget = 660;   // weak reference at O, resolves to the widget
}  // namespace offsets

}  // namespace tirramund::native::layout
