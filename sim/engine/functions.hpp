/*
 * Describes functions inside the game image as compile-time data: an enum names each one, and one
 * constexpr table holds its offset, code prefix and argument list. The enum value is itself the
 * row index, so game_function reaches a row without searching, and enum and table have to keep the
 * same order. A static_assert runs game_functions_in_order on every build that includes the
 * header, so a misplaced row stops compilation. Adding a function therefore means an enumerator
 * before count and a row at the same position. Nothing here changes at run time. A second,
 * separate list holds functions that have a signature but no offset.
 */
#pragma once
// The game functions of build 5495393 the mod touches: where each lies in the image (RVA), how many
// of its first bytes a caller compares before trusting it, and its argument list (Windows x64
// convention, `this` first for members). Where the build's documentation gives no argument list or
// no offset, the entry says so: such a value is still to be taken from the real build, and the
// stand-in's choice is only its own.
//
// Each function's typed signature is in signatures.hpp; the stand-in lays a slot thunk at every RVA
// of this table (game_image.hpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tirramund::sim::engine {

// The values start at 0 and run without gaps, because they index kGameFunctions. Inserting or
// moving an enumerator shifts all later ones, so the table row has to move with it. Giving an
// enumerator an explicit value would break the indexing.
enum class GameFunctionId : std::uint8_t {
    // engine frame and presentation
    world_tick,
    pre_update_animation,
    finalize_bone_transform,
    hud_draw,
    audio_play,
    // time cycle
    time_cycle_sleep_request,
    time_cycle_sleep_end,
    // This row exists for its 10-byte prefix: the code at its RVA is compared, but no call is made
    // through it. Its signature text is therefore a note and not an argument list.
    time_cycle_checked,
    // Unlike the time cycle entries around it, this one takes the address of the clock value field
    // as its first argument, not the time cycle object.
    set_clock_value,
    time_cycle_refresh,
    time_cycle_apply,
    // meteors
    meteor_state_setter,
    meteor_static_class,
    // combat
    combat_encounter_step,
    combat_damage,
    // Takes the same three arguments as combat_query, but the result is listed as u8 here and bool
    // there, so the two typed signatures are not interchangeable.
    combat_suppressible,
    combat_query,
    // The table calls this one "engage". Its arguments are not a combat service and an actor as in
    // the two entries above, but the pair laid out in combat.hpp as engage_actor and
    // engage_holder. The target is reached from the holder through two weak references: holder to
    // link object, link object to target.
    combat_replicated,
    combat_encounter,
    combat_set_health,
    wound_request,
    // The two finish functions differ in their fixed second argument: 0 here for outcome 4, and 2
    // in finish_combat_second for outcome 5. The argument is thus not the outcome number.
    finish_combat_first,
    finish_combat_second,
    lethal_outcome,
    // recruitment
    recruitment_convert,
    // clan, members and bodies
    get_member_character,
    set_update_enabled,
    // Reached through a switch event, which the game handles by running this function; events.hpp
    // holds the layout of that event.
    switch_player,
    take_body,
    give_back_body,
    bot_follow,
    // Like time_cycle_checked, compared and not called; here the prefix is 12 bytes.
    bot_checked,
    pickup_task,
    hand_slot_item,
    // actors and components
    move_actor,
    // Shares its first three arguments with move_actor, but the fourth flag means something else:
    // there it asks for a sweep, here it makes the call only a test. Swapping one function for the
    // other needs the flags rethought.
    teleport_actor,
    placement,
    set_actor_tick_enabled,
    is_actor_tick_enabled,
    set_logic_enabled,
    set_component_tick_enabled,
    is_component_tick_enabled,
    quat_to_rotator,
    finish_custom_animation,
    actor_bounds,
    // input
    add_movement_input,
    input_key,
    input_axis,
    project_to_screen,
    // HUD
    text_size,
    draw_text,
    // objects, names and events
    resolve_weak_reference,
    find_class,
    // Nine arguments in total: the class and the outer, then seven zeros. Under the Windows x64
    // convention the first four travel in registers and the other five on the stack, so the zeros
    // have to be passed explicitly.
    construct_object,
    dispatch_event,
    // Fills an engine string whose data the caller then owns and releases through free_memory;
    // skipping that step leaks the buffer on each call.
    path_name,
    free_memory,
    // title screen and saving
    title_login,
    save_request,
    // presentation: functions the build's documentation gives no offset for (the stand-in's RVAs)
    set_relative_location_and_rotation,
    set_relative_scale,
    item_registry_lookup,
    // items, equipment and carried children (offsets of the stand-in's choosing)
    equip_item,
    unequip_slot,
    reload_slot,
    // The item comes first and the record second. fill_item_data takes them the other way round,
    // and with untyped addresses the compiler would not notice a swap.
    apply_item_data,
    // Takes only the record, which is 168 bytes long (item_data::kSize), so the caller has to
    // provide at least that much storage.
    init_item_data,
    fill_item_data,
    find_object_by_name,
    process_character_event,
    destroy_actor,
    drop_carried_child,
    // Its result is what attach_additive takes as second argument; that function also accepts 0
    // there, for a slot without an additive.
    derive_additive,
    attach_additive,
    attach_carried_child,
    second_registry_remove,
    set_weak_reference,
    // Not a function but the number of entries above it, so it has to stay last. Passing it to
    // game_function would index one past the end of the table.
    count
};

// Comes to 77 with the present enumerators (0 to 76) and sets the size of kGameFunctions, so the
// table length follows the enum.
inline constexpr std::size_t kGameFunctionCount = static_cast<std::size_t>(GameFunctionId::count);

// Widest code prefix compared for any function.
inline constexpr std::size_t kMaxCodePrefix = 24;

// Whether the build's documentation gives a value, or it is to be taken from the real build.
enum class Documented : std::uint8_t { given, from_real_build };

// Holds only scalars and views of string literals, which lets the whole table be constexpr and
// leaves nothing to free.
struct GameFunctionInfo {
    // Repeats the row's own index so that game_functions_in_order can tell when a row is out of
    // place; lookup itself does not read it.
    GameFunctionId id;
    // Relative to the address where the image is loaded, so the base has to be added before use.
    // With a base of 0x140000000, world_tick at 0x16D4470 lies at 0x1416D4470.
    std::uint32_t rva;
    // At most kMaxCodePrefix; the longest at present is 22, for get_member_character. With 0 there
    // is nothing to compare, so such a row gives no evidence that the expected code lies at its
    // RVA.
    std::uint8_t code_prefix;  // first bytes compared before use; 0 when callers compare none
    // A label for people, which can differ from the enumerator: combat_encounter_step is "combat
    // phase" here. Look rows up by id, not by this text.
    std::string_view name;
    // The argument list (and result) as documented; `arguments` says whether it is complete.
    std::string_view signature;
    // Speaks of the argument list, not of the RVA: wound_request is marked given although the
    // comment above its row says its offset is not documented.
    Documented arguments;
};

namespace function_table {
using enum Documented;
// Short form for the rows below. It and the names brought in by using enum stay inside
// function_table; only kGameFunctions is passed on to the enclosing namespace.
constexpr Documented yes = given;

// In GameFunctionId order.
inline constexpr std::array<GameFunctionInfo, kGameFunctionCount> kGameFunctions = {{
    {GameFunctionId::world_tick, 0x16D4470, 15, "UWorld::Tick",
     "(world, tick type, delta seconds); the tick parameters' types are the engine's ELevelTick and float",
     from_real_build},
    {GameFunctionId::pre_update_animation, 0x147C910, 14, "PreUpdateAnimation",
     "(animation instance, three further arguments); their types are not documented (the stand-in passes "
     "float delta seconds, then two 64-bit values)",
     from_real_build},
    {GameFunctionId::finalize_bone_transform, 0x157F570, 9, "FinalizeBoneTransform", "(skeletal mesh component)",
     yes},
    {GameFunctionId::hud_draw, 0x168FEB0, 8, "HUD draw", "(HUD); further arguments, if any, are not documented",
     from_real_build},
    {GameFunctionId::audio_play, 0x1E076D0, 10, "audio",
     "(audio component, const engine string* event name) -> u32 playing id, 0 when nothing plays", yes},
    {GameFunctionId::time_cycle_sleep_request, 0x6B7E50, 7, "time cycle sleep request",
     "(time cycle, pointer to the requested target: two u32)", yes},
    {GameFunctionId::time_cycle_sleep_end, 0x6B7EB0, 8, "time cycle sleep end",
     "(time cycle, ...); only the first argument is documented", from_real_build},
    {GameFunctionId::time_cycle_checked, 0x6B7D00, 10, "time cycle", "not called; compared only", yes},
    {GameFunctionId::set_clock_value, 0x6B96B0, 0, "set clock value", "(address of the clock value field, u64 value)",
     yes},
    {GameFunctionId::time_cycle_refresh, 0x6B7EE0, 0, "time cycle refresh", "(time cycle)", yes},
    {GameFunctionId::time_cycle_apply, 0x6B84E0, 0, "time cycle apply", "(time cycle)", yes},
    {GameFunctionId::meteor_state_setter, 0x6B1350, 10, "meteor state setter", "(meteor actor, u8 state)", yes},
    {GameFunctionId::meteor_static_class, 0x82EF50, 0, "meteor static class", "() -> class object", yes},
    {GameFunctionId::combat_encounter_step, 0x4429E0, 10, "combat phase",
     "(combat service, u8 phase) -> result of undocumented width (taken as 64 bits)", yes},
    {GameFunctionId::combat_damage, 0x1DFBB20, 10, "combat damage", "(damaged component, damage event)", yes},
    {GameFunctionId::combat_suppressible, 0x448F10, 7, "combat start", "(combat service, target actor, u8 flag) -> u8",
     yes},
    {GameFunctionId::combat_query, 0x441DD0, 10, "attack check", "(combat service, target actor, u8 flag) -> bool",
     yes},
    {GameFunctionId::combat_replicated, 0x449100, 10, "engage",
     "(acting object, target holder) -> u64", yes},
    {GameFunctionId::combat_encounter, 0x441370, 10, "combat confirm", "(combat service, u8) -> u8", yes},
    {GameFunctionId::combat_set_health, 0x1E0C340, 10, "set health",
     "(health service, value); the value's type (taken as float) is not documented", from_real_build},
    // The next three have no documented offset: these are the stand-in's.
    {GameFunctionId::wound_request, 0x443400, 0, "wound request", "(wound request event)", yes},
    {GameFunctionId::finish_combat_first, 0x443500, 0, "finish combat (outcome 4)", "(combat service, 0)", yes},
    {GameFunctionId::finish_combat_second, 0x443600, 0, "finish combat (outcome 5)", "(combat service, 2)", yes},
    {GameFunctionId::lethal_outcome, 0x443700, 0, "lethal outcome",
     "(combat service); offset to be taken from the real build", from_real_build},
    {GameFunctionId::recruitment_convert, 0x576920, 9, "recruitment conversion", "(member process object)", yes},
    {GameFunctionId::get_member_character, 0x5B83B0, 22, "GetMemberCharacter", "(clan, u32 member ID) -> character",
     yes},
    {GameFunctionId::set_update_enabled, 0x5C6290, 16, "SetUpdateEnabled",
     "(clan, member process object, bool enabled)", yes},
    {GameFunctionId::switch_player, 0x619CA0, 16, "UGCGamePlayer::SwitchPlayer",
     "(game player, member process object) -> bool; run by the game when a switch event is handled",
     from_real_build},
    {GameFunctionId::take_body, 0x17E2C80, 0, "take body from controller", "(pawn, controller) -> succeeded",
     from_real_build},
    {GameFunctionId::give_back_body, 0x17E3190, 0, "give body back to controller", "(pawn, controller)",
     from_real_build},
    {GameFunctionId::bot_follow, 0x57B990, 9, "bot follow", "(member process object, 0)", yes},
    {GameFunctionId::bot_checked, 0x58B0B0, 12, "bot following", "not called; compared only", yes},
    {GameFunctionId::pickup_task, 0x5B41B0, 12, "pickup task",
     "(clan, u8 stop flag, const float* location, target object); a result, if any, is not documented",
     from_real_build},
    {GameFunctionId::hand_slot_item, 0x46B830, 8, "hand slot item",
     "(holder, slot index, out item); a result, if any, is not documented", from_real_build},
    {GameFunctionId::move_actor, 0x1441B30, 14, "move actor",
     "(actor, const float* location, const float* rotation, bool sweep, hit result, u8 teleport kind) -> bool",
     yes},
    {GameFunctionId::teleport_actor, 0x1E11470, 9, "teleport actor",
     "(actor, const float* location, const float* rotation, bool is a test, bool skip checks) -> bool", yes},
    {GameFunctionId::placement, 0x1E11600, 0, "placement",
     "(actor, const float* location, const float* rotation) -> bool; offset to be taken from the real build",
     from_real_build},
    {GameFunctionId::set_actor_tick_enabled, 0x1442650, 14, "set actor tick enabled", "(actor, bool)", yes},
    {GameFunctionId::is_actor_tick_enabled, 0x143AF40, 8, "actor tick enabled", "(actor) -> bool", yes},
    {GameFunctionId::set_logic_enabled, 0x1E0CEC0, 18, "set logic enabled", "(character, bool)", yes},
    {GameFunctionId::set_component_tick_enabled, 0x151B790, 14, "set component tick enabled", "(component, bool)",
     yes},
    {GameFunctionId::is_component_tick_enabled, 0x1514B30, 8, "component tick enabled", "(component) -> bool", yes},
    {GameFunctionId::quat_to_rotator, 0x8E4BE0, 18, "quaternion to rotator",
     "(const float* quaternion, float* out rotator) -> out rotator", yes},
    {GameFunctionId::finish_custom_animation, 0x3FC660, 0, "finish custom animation", "(custom animation holder)",
     yes},
    {GameFunctionId::actor_bounds, 0x14328A0, 0, "actor bounds",
     "(actor, bool colliding only, float* out origin, float* out extent)", yes},
    {GameFunctionId::add_movement_input, 0x17DE4E0, 15, "add movement input",
     "(pawn, direction, scale, ...); the exact argument list is not documented", from_real_build},
    {GameFunctionId::input_key, 0x183B060, 15, "input key",
     "(player controller, key, event, ...) -> handled; the exact argument list is not documented",
     from_real_build},
    {GameFunctionId::input_axis, 0x183C000, 0, "input axis",
     "(player controller, key, value, delta seconds, samples, gamepad) -> handled; offset to be taken from the "
     "real build",
     from_real_build},
    {GameFunctionId::project_to_screen, 0x1841300, 0, "project world to screen",
     "(player controller, const float* world location, float* out screen, bool relative to viewport) -> bool", yes},
    {GameFunctionId::text_size, 0x168A770, 0, "HUD text size",
     "(HUD, const engine string*, float* out width, float* out height, font, float scale)", yes},
    {GameFunctionId::draw_text, 0x167C7C0, 0, "HUD draw text",
     "(HUD, const engine string*, const float* colour, float x, float y, font, float scale, bool scale position)",
     yes},
    {GameFunctionId::resolve_weak_reference, 0xADCE10, 15, "weak reference resolver",
     "(address of the weak reference) -> object or 0", yes},
    {GameFunctionId::find_class, 0xAEA6B0, 0, "find class",
     "(class filter, outer package, const char16_t* name, bool exact) -> class", yes},
    {GameFunctionId::construct_object, 0xAE97C0, 0, "construct object",
     "(class, outer, then seven further arguments, all 0)", yes},
    {GameFunctionId::dispatch_event, 0x6A7C60, 0, "dispatch event", "(event target, event)", yes},
    {GameFunctionId::path_name, 0xADF880, 0, "path name",
     "(object, engine string* out, stop outer) -> out; the data is freed with free memory", yes},
    {GameFunctionId::free_memory, 0x882050, 0, "free memory", "(pointer)", yes},
    {GameFunctionId::title_login, 0x7C84A0, 12, "title login", "(title widget, 0)", yes},
    {GameFunctionId::save_request, 0x73C480, 13, "save request", "(clan, u8 save kind)", yes},
    {GameFunctionId::set_relative_location_and_rotation, 0x1522000, 0, "set relative location and rotation",
     "(scene component, const float* location, const float* rotation, bool sweep, hit result, u8 teleport kind); "
     "offset to be taken from the real build",
     from_real_build},
    {GameFunctionId::set_relative_scale, 0x1522100, 0, "set relative scale",
     "(scene component, const float* scale); offset to be taken from the real build", from_real_build},
    {GameFunctionId::item_registry_lookup, 0x5D0000, 0, "item registry lookup",
     "(registry, object) -> registry entry or 0; offset to be taken from the real build", from_real_build},
    // The build's documentation gives none of these offsets: each RVA below is the stand-in's,
    // to be taken from the real build.
    {GameFunctionId::equip_item, 0x5E0000, 0, "equip item", "(equipment component, item, slot, 1, 0)", yes},
    {GameFunctionId::unequip_slot, 0x5E0100, 0, "unequip slot", "(equipment component, slot, flag, flag, 1)", yes},
    {GameFunctionId::reload_slot, 0x5E0200, 0, "reload slot", "(equipment component, slot, spawn parameters)", yes},
    {GameFunctionId::apply_item_data, 0x5E0300, 0, "apply item data", "(item, item data)", yes},
    {GameFunctionId::init_item_data, 0x5E0400, 0, "initialise item data", "(item data)", yes},
    {GameFunctionId::fill_item_data, 0x5E0500, 0, "fill item data", "(item data, item)", yes},
    {GameFunctionId::find_object_by_name, 0x5E0600, 0, "find object by name", "(name) -> object",
     from_real_build},
    {GameFunctionId::process_character_event, 0x5E0700, 0, "process character event", "(character, event)",
     yes},
    {GameFunctionId::destroy_actor, 0x5E0800, 0, "destroy actor", "(world, actor, false, true) -> destroyed",
     yes},
    {GameFunctionId::drop_carried_child, 0x5E0900, 0, "drop carried child", "(child character, 1, 1)", yes},
    {GameFunctionId::derive_additive, 0x5E0A00, 0, "derive additive",
     "(definition, additive definition) -> additive", from_real_build},
    {GameFunctionId::attach_additive, 0x5E0B00, 0, "spawn and attach additive",
     "(world, additive or 0, equipment component, slot) -> done", from_real_build},
    {GameFunctionId::attach_carried_child, 0x5E0C00, 0, "attach to carrying socket",
     "(equipment component, actor, socket)", from_real_build},
    {GameFunctionId::second_registry_remove, 0x5E0D00, 0, "second object registry removal",
     "(registry, object) -> listed", from_real_build},
    {GameFunctionId::set_weak_reference, 0x5E0E00, 0, "set weak reference", "(address of the reference, object)",
     from_real_build},
}};
}  // namespace function_table
using function_table::kGameFunctions;

// Indexes directly by enum value, without a bounds check, so id has to be below count. For
// example, finalize_bone_transform has value 2 and gives the third row, RVA 0x157F570. The
// reference stays valid for the whole program, since the table has static storage.
constexpr const GameFunctionInfo& game_function(GameFunctionId id) {
    return kGameFunctions[static_cast<std::size_t>(id)];
}

// Proves what game_function relies on: row i carries the id with value i. It is constexpr so that
// the static_assert below can evaluate it.
constexpr bool game_functions_in_order() {
    for (std::size_t i = 0; i < kGameFunctionCount; ++i) {
        // Catches swapped and forgotten rows alike. With hud_draw (3) and audio_play (4)
        // exchanged, it fails at i = 3. With the last row left out, std::array fills the place
        // with zeros, and its id 0 does not match index 76.
        if (static_cast<std::size_t>(kGameFunctions[i].id) != i) return false;
        // Keeps every prefix within kMaxCodePrefix, so a buffer of that size can hold the compared
        // bytes of any row.
        if (kGameFunctions[i].code_prefix > kMaxCodePrefix) return false;
    }
    return true;
}
static_assert(game_functions_in_order());

// Game functions the mod's gameplay calls whose offsets the build's documentation does not give:
// each is to be taken from the real build. Whoever lays one out in the stand-in adds it to
// GameFunctionId and kGameFunctions at an RVA of the stand-in's choosing, marked as such.
struct UndocumentedFunction {
    // There is no id or RVA beside it, so game_function cannot reach such an entry.
    std::string_view name;
    std::string_view signature;
};
// The length follows from the initialiser. A plain array cannot be empty in standard C++, so once
// the last entry moves to kGameFunctions, the array has to go or change its type.
inline constexpr UndocumentedFunction kUndocumentedFunctions[] = {
    {"create object of a named class", "(class, outer)"},
};

}  // namespace tirramund::sim::engine
