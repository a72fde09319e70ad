// The `sim` functions of the clan world: build a clan with its members and the local game player,
// and read its members and their state as the game sees it.

#include <lua.hpp>

#include <cstdio>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"
#include "sim/engine/clan.hpp"
#include "platform/guarded_memory.hpp"
#include "sim/lua/clan_lua_api.hpp"
#include "sim/lua/lua_arguments.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/players/controller.hpp"
#include "sim/image/object_names.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {


// One clan world per scenario, keyed by the scenario's address. The mutex guards the map and not
// the worlds in it: callers keep using a world after the lock is released, which works because
// entries are never erased or replaced here.
struct ClanWorlds {
    std::mutex mutex;
    std::map<const Scenario*, std::unique_ptr<ClanWorld>> worlds;
};

// Never destroyed, like the scenarios themselves: the game thread may still tick them at exit.
ClanWorlds& clan_worlds() {
    static ClanWorlds* const instance = new ClanWorlds;
    return *instance;
}

}  // namespace

// Finds the calling script's world, or raises a Lua error. luaL_error does not return, so the
// reference below is never made from null.
ClanWorld& scenario_clan_world(lua_State* state) {
    const Scenario* scenario = &scenario_of(state);
    ClanWorld* world = nullptr;
    {
        ClanWorlds& table = clan_worlds();
        std::lock_guard lock(table.mutex);
        const auto found = table.worlds.find(scenario);
        if (found != table.worlds.end()) world = found->second.get();
    }
    // Raised outside the lock: a Lua error does not unwind.
    if (world == nullptr) luaL_error(state, "no clan world yet: call sim.clan_world first");
    return *world;
}

// Reads a member ID at a stack index and returns that member, or raises an argument error for an
// ID that is out of range or unknown.
const Member& scenario_member(lua_State* state, int index) {
    const lua_Integer id = luaL_checkinteger(state, index);
    // The range is tested before the cast, since narrowing would turn 0x100000001 into 1 and find
    // the wrong member.
    const Member* m = id > 0 && id <= 0xFFFFFFFF ? scenario_clan_world(state).member(static_cast<std::uint32_t>(id))
                                                 : nullptr;
    if (m == nullptr) luaL_argerror(state, index, "clan member ID");
    return *m;
}

namespace {

// Field readers that never raise: a wrong type is reported through failure.
bool field_integer(lua_State* state, int table, const char* key, lua_Integer& value, Failure& failure) {
    // A missing field leaves value as it was, so callers put the default there first. is_integer
    // starts at 1 so that nil counts as success. Lua's conversion also takes numeric text, so "7"
    // is read as 7.
    lua_getfield(state, table, key);
    int is_integer = 1;
    if (!lua_isnil(state, -1)) value = lua_tointegerx(state, -1, &is_integer);
    lua_pop(state, 1);
    // The message names the field, and callers keep it in preference to their own general one.
    if (is_integer == 0) failure.set((std::string(key) + " must be an integer").c_str());
    return is_integer != 0;
}
bool field_number(lua_State* state, int table, const char* key, lua_Number& value, Failure& failure) {
    lua_getfield(state, table, key);
    int is_number = 1;
    if (!lua_isnil(state, -1)) value = lua_tonumberx(state, -1, &is_number);
    lua_pop(state, 1);
    if (is_number == 0) failure.set((std::string(key) + " must be a number").c_str());
    return is_number != 0;
}
bool field_boolean(lua_State* state, int table, const char* key, bool fallback) {
    lua_getfield(state, table, key);
    // Only a missing field gives the fallback. An explicit false stays false, and by Lua truth any
    // other value is true, even the number 0.
    const bool value = lua_isnil(state, -1) ? fallback : lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return value;
}

// "child", "adult", "elder" or a life-stage number.
bool life_stage(lua_State* state, int table, std::uint8_t& stage, Failure& failure) {
    lua_getfield(state, table, "age");
    bool ok = true;
    // Adult is the stage of a member whose age field is missing.
    stage = engine::demographics::kAdult;
    // lua_type is used because lua_isstring also accepts numbers. A number thus goes to the branch
    // below, while the text "2" is treated as an unknown age name and refused.
    if (lua_type(state, -1) == LUA_TSTRING) {
        const std::string age = lua_tostring(state, -1);
        if (age == "child") {
            stage = engine::demographics::kChild;
        } else if (age == "adult") {
            stage = engine::demographics::kAdult;
        } else if (age == "elder") {
            stage = engine::demographics::kElder;
        } else {
            ok = false;
        }
    } else if (!lua_isnil(state, -1)) {
        int is_integer = 0;
        const lua_Integer value = lua_tointegerx(state, -1, &is_integer);
        ok = is_integer != 0 && value >= 0 && value <= 255;
        // A refused number must not be narrowed: 256 would become stage 0 and -1 stage 255. The
        // stage is set to 0 and the caller gives up on the member.
        stage = static_cast<std::uint8_t>(ok ? value : 0);
    }
    lua_pop(state, 1);
    if (!ok) failure.set("age must be child, adult, elder or a life-stage byte");
    return ok;
}

// Fills setup from the table at stack index m; index is the member's place in the list, from 1.
// Every field is optional. On failure setup may be partly filled and must be dropped.
bool parse_member(lua_State* state, int m, lua_Integer index, MemberSetup& setup, Failure& failure) {
    if (!lua_istable(state, m)) {
        failure.set("each member is a table");
        return false;
    }
    // Defaults keep members apart without any script input: the third member gets ID 103 and
    // stands at x 600, y 0, z 100.
    lua_Integer id = 100 + index, variant = 0;
    lua_Number x = 200.0 * static_cast<lua_Number>(index), y = 0, z = 100, yaw = 0;
    // The first field that fails ends the chain, so the failure names that field and later ones
    // are not read.
    if (!field_integer(state, m, "id", id, failure) || !field_integer(state, m, "variant", variant, failure) ||
        !field_number(state, m, "x", x, failure) || !field_number(state, m, "y", y, failure) ||
        !field_number(state, m, "z", z, failure) || !field_number(state, m, "yaw", yaw, failure) ||
        !life_stage(state, m, setup.life_stage, failure)) {
        return false;
    }
    // Checked while the values are still wide, because the casts below would silently wrap.
    if (id <= 0 || id > 0xFFFFFFFF || variant < 0 || variant > 255) {
        failure.set("member id must be a positive 32-bit number and variant a byte");
        return false;
    }
    setup.id = static_cast<std::uint32_t>(id);
    setup.variant = static_cast<std::uint8_t>(variant);
    lua_getfield(state, m, "name");
    const char* name = lua_tostring(state, -1);
    // lua_tostring's pointer is only good while the value is on the stack, so the text is copied
    // before the pop. A number is taken as its text; a missing name or a value of another type
    // gives "Member103" for ID 103.
    setup.name = name != nullptr ? name : "Member" + std::to_string(setup.id);
    lua_pop(state, 1);
    setup.available = field_boolean(state, m, "available", true);
    setup.spawned = field_boolean(state, m, "spawned", true);
    setup.location = Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    setup.yaw = static_cast<float>(yaw);
    return true;
}

// UTF-16 of a UTF-8 text as a scenario gives it; a byte that starts no sequence stands for itself.
std::u16string utf16_of(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence. Continuation bytes, 0x80 to 0xBF, fall
        // to length 1 and are copied as they are, and so is a lead byte whose sequence would run
        // past the end of the text.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length == 1 || i + length > text.size()) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for
        // 4. For the bytes C3 A9 the lead gives 3, and the next byte adds 0x29 below six shifted
        // bits, making 0xE9.
        char32_t code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (code >= 0x10000) {
            // Code points above 0xFFFF need a surrogate pair. 0x1F600 becomes 0xF600 here; its
            // upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

// meteors = {{path = text, state = 0..255, derived = bool, level = 0..}, ...}
bool parse_meteors(lua_State* state, ClanWorldOptions& options, Failure& failure) {
    lua_getfield(state, 1, "meteors");
    // The absolute index stays right while the loop pushes more values, which -1 would not.
    const int meteors = lua_gettop(state);
    bool ok = lua_isnil(state, meteors) || lua_istable(state, meteors);
    if (!ok) failure.set("meteors must be a list of tables");
    // A missing list counts as empty and succeeds, so the clan world simply gets no meteors.
    const auto count = ok && !lua_isnil(state, meteors) ? static_cast<lua_Integer>(lua_rawlen(state, meteors)) : 0;
    for (lua_Integer i = 1; ok && i <= count; ++i) {
        lua_rawgeti(state, meteors, i);
        const int m = lua_gettop(state);
        lua_Integer meteor_state = 0, level = 0;
        lua_getfield(state, m, "path");
        const char* path = lua_tostring(state, -1);
        // Copied before the pop, after which Lua may free the text. A missing path becomes empty
        // and is refused below.
        const std::string utf8 = path != nullptr ? path : "";
        lua_pop(state, 1);
        // Levels count from zero: with two levels, 0 and 1 are accepted. The number of levels
        // comes from the options' own default, since no script field sets it.
        ok = lua_istable(state, m) && !utf8.empty() && field_integer(state, m, "state", meteor_state, failure) &&
             field_integer(state, m, "level", level, failure) && meteor_state >= 0 && meteor_state <= 255 &&
             level >= 0 && static_cast<std::size_t>(level) < options.levels;
        if (ok) {
            MeteorSetup setup;
            setup.path = utf16_of(utf8);
            setup.state = static_cast<std::uint8_t>(meteor_state);
            setup.derived = field_boolean(state, m, "derived", false);
            setup.level = static_cast<std::size_t>(level);
            options.meteors.push_back(std::move(setup));
        } else if (!failure.failed) {
            failure.set("each meteor needs a path, a state byte and an existing level");
        }
        // Runs for refused entries too, so the stack is back at the list before the loop ends.
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return ok;
}

// animals = {{path = text, x =, y =, z =, health =, outcome = 1..6, wander_x =, wander_y =}, ...}
bool parse_animals(lua_State* state, ClanWorldOptions& options, Failure& failure) {
    lua_getfield(state, 1, "animals");
    const int animals = lua_gettop(state);
    bool ok = lua_isnil(state, animals) || lua_istable(state, animals);
    if (!ok) failure.set("animals must be a list of tables");
    const auto count = ok && !lua_isnil(state, animals) ? static_cast<lua_Integer>(lua_rawlen(state, animals)) : 0;
    for (lua_Integer i = 1; ok && i <= count; ++i) {
        lua_rawgeti(state, animals, i);
        const int a = lua_gettop(state);
        AnimalSetup setup;
        // An omitted health or outcome keeps the value a fresh AnimalSetup has. Positions and
        // wander speeds default to 0, so an animal given only a path stands still at the origin.
        lua_Number x = 0, y = 0, z = 0, health = setup.health, wander_x = 0, wander_y = 0;
        lua_Integer outcome = setup.outcome;
        ok = lua_istable(state, a);
        // The entry must be known to be a table before any field is read, as indexing a plain
        // number would raise a Lua error here.
        if (ok) {
            lua_getfield(state, a, "path");
            const char* path = lua_tostring(state, -1);
            setup.path = utf16_of(path != nullptr ? path : "");
            lua_pop(state, 1);
            // The range tests come last because they need the values the readers fill in. A NaN
            // health is refused as well, since it does not compare as at least 0.
            ok = !setup.path.empty() && field_number(state, a, "x", x, failure) &&
                 field_number(state, a, "y", y, failure) && field_number(state, a, "z", z, failure) &&
                 field_number(state, a, "health", health, failure) && field_integer(state, a, "outcome", outcome, failure) &&
                 field_number(state, a, "wander_x", wander_x, failure) &&
                 field_number(state, a, "wander_y", wander_y, failure) && outcome >= 0 && outcome <= 8 && health >= 0;
        }
        if (ok) {
            setup.location = Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
            setup.health = static_cast<float>(health);
            setup.outcome = static_cast<std::uint8_t>(outcome);
            setup.wander_x = static_cast<float>(wander_x);
            setup.wander_y = static_cast<float>(wander_y);
            options.animals.push_back(std::move(setup));
        } else if (!failure.failed) {
            failure.set("each animal needs a path, a health of at least 0 and an outcome of 0 to 8");
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return ok;
}

// Reads the whole options table at stack index 1. Members come first because the played member
// defaults to the first of them. The scalar options are stored only after their checks, and a
// false return means the options must not be used.
bool parse_options(lua_State* state, ClanWorldOptions& options, Failure& failure) {
    lua_getfield(state, 1, "members");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        failure.set("members table required");
        return false;
    }
    const int members = lua_gettop(state);
    const auto count = static_cast<lua_Integer>(lua_rawlen(state, members));
    // The count is checked before the loop, so an oversized list is refused without reading a
    // single member.
    bool ok = count <= static_cast<lua_Integer>(kMaxClanMembers);
    if (!ok) failure.set("too many members");
    for (lua_Integer i = 1; ok && i <= count; ++i) {
        lua_rawgeti(state, members, i);
        MemberSetup setup;
        ok = parse_member(state, lua_gettop(state), i, setup, failure);
        if (ok) options.members.push_back(setup);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    if (!ok) return false;
    // With no members the default is 0, which the range check below refuses unless the script
    // names a played member.
    lua_Integer played = options.members.empty() ? 0 : options.members.front().id;
    lua_Integer frames = options.handover_frames;
    lua_Number width = options.canvas_width, height = options.canvas_height;
    if (!field_integer(state, 1, "played", played, failure) ||
        !field_integer(state, 1, "handover_frames", frames, failure) ||
        !field_number(state, 1, "canvas_width", width, failure) ||
        !field_number(state, 1, "canvas_height", height, failure)) {
        return false;
    }
    if (played <= 0 || played > 0xFFFFFFFF || frames < 0 || frames > 1000000) {
        failure.set("played must be a member ID and handover_frames 0 to 1000000");
        return false;
    }
    // Read as a signed number so that a negative clock can be recognised. Cast straight to
    // unsigned, -1 would become the largest 64-bit value.
    lua_Integer start_clock = static_cast<lua_Integer>(options.start_clock);
    if (!field_integer(state, 1, "clock", start_clock, failure)) return false;
    if (start_clock < 0) {
        failure.set("clock must not be negative");
        return false;
    }
    options.start_clock = static_cast<std::uint64_t>(start_clock);
    if (!parse_meteors(state, options, failure)) return false;
    if (!parse_animals(state, options, failure)) return false;
    options.played_member = static_cast<std::uint32_t>(played);
    options.handover_frames = static_cast<std::uint32_t>(frames);
    options.canvas_width = static_cast<float>(width);
    options.canvas_height = static_cast<float>(height);
    return true;
}

// Builds the scenario's clan world; null with failure set when it cannot.
ClanWorld* build_clan_world(lua_State* state, Failure& failure) {
    ClanWorldOptions options;
    // Parsing needs no lock and is done first, so a bad table is reported before the map is
    // touched.
    if (!parse_options(state, options, failure)) return nullptr;
    Scenario& scenario = scenario_of(state);
    ClanWorlds& table = clan_worlds();
    // Held from the check to the insertion, so two calls for one scenario can't both build a
    // world. The mutex is not recursive: ClanWorld's constructor must not come back through
    // scenario_clan_world.
    std::lock_guard lock(table.mutex);
    if (table.worlds.count(&scenario) != 0) {
        failure.set("this game already has its clan world");
        return nullptr;
    }
    // A C++ exception must not travel through Lua's C frames, so it ends here as a failure text.
    // The map is changed only after construction succeeded, so a script may call again with other
    // options.
    try {
        auto world = std::make_unique<ClanWorld>(scenario.image, scenario.objects, scenario.world, options);
        // Taken before the move, which leaves world empty.
        ClanWorld* built = world.get();
        table.worlds[&scenario] = std::move(world);
        return built;
    } catch (const std::exception& error) {
        failure.set(error.what());
        return nullptr;
    }
}

// Leaves one new table on the stack. Addresses are passed as integers, in the form that functions
// such as sim.tick_state take for an actor.
void push_world(lua_State* state, ClanWorld& world) {
    lua_newtable(state);
    set_integer(state, "clan", as_lua(world.clan()));
    set_integer(state, "game_player", as_lua(world.game_player().object));
    set_integer(state, "player_controller", as_lua(world.game_player().controller));
    set_integer(state, "play_state", as_lua(world.game_player().play_state));
    set_integer(state, "event_target", as_lua(world.game_player().event_target));
    set_integer(state, "hud", as_lua(world.hud().object));
    set_integer(state, "canvas", as_lua(world.hud().canvas));
}

// sim.clan_world{members = {{id=, name=, age=, variant=, available=, spawned=, x=, y=, z=, yaw=}, ...},
//   played = id, canvas_width =, canvas_height =, handover_frames =, clock = start value,
//   meteors = {{path=, state=, derived=, level=}, ...},
//   animals = {{path=, x=, y=, z=, health=, outcome=, wander_x=, wander_y=}, ...}}: builds the clan world
// of this game (once); returns its addresses.
int lua_clan_world(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    Failure failure;
    ClanWorld* world = build_clan_world(state, failure);
    // The error is raised here and not in build_clan_world, whose options and lock have been
    // destroyed by now; a Lua error would skip their destructors. The "%s" keeps a percent sign in
    // the message from being read as a format.
    if (world == nullptr) return luaL_error(state, "%s", failure.message);
    push_world(state, *world);
    return 1;
}

// sim.clan_member(id): table of the member's objects (actor 0 when not spawned); nil when unknown.
int lua_clan_member(lua_State* state) {
    // An unknown ID gives nil here, so scripts can probe for a member, while update_enabled,
    // reference_count and member_state raise an error for it.
    const Member* m = scenario_clan_world(state).member(member_id_at(state, 1));
    if (m == nullptr) {
        lua_pushnil(state);
        return 1;
    }
    lua_newtable(state);
    set_integer(state, "id", m->id);
    lua_pushstring(state, m->name.c_str());
    lua_setfield(state, -2, "name");
    set_integer(state, "member_object", as_lua(m->entry.member_object));
    set_integer(state, "process", as_lua(m->entry.process));
    set_integer(state, "reference", as_lua(m->entry.reference));
    set_integer(state, "actor", as_lua(m->body.actor));
    set_integer(state, "root", as_lua(m->body.root));
    set_integer(state, "mesh", as_lua(m->body.mesh));
    set_integer(state, "mesh_asset", as_lua(m->body.mesh_asset));
    set_integer(state, "movement", as_lua(m->body.movement));
    set_integer(state, "ai_controller", as_lua(m->ai_controller));
    return 1;
}

// sim.clan_member_ids(): a list of the IDs in the order the world returns them.
int lua_clan_member_ids(lua_State* state) {
    const auto ids = scenario_clan_world(state).member_ids();
    lua_createtable(state, static_cast<int>(ids.size()), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        lua_pushinteger(state, ids[i]);
        // Lua lists start at 1, hence i + 1. lua_rawseti pops the ID, so the table is back on top
        // for the next round.
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int lua_clan_current_member(lua_State* state) {
    lua_pushinteger(state, scenario_clan_world(state).current_member());
    return 1;
}

int lua_clan_pawn(lua_State* state) {
    lua_pushinteger(state, as_lua(scenario_clan_world(state).pawn()));
    return 1;
}

// sim.set_playing(playing): a call without an argument counts as false.
int lua_set_playing(lua_State* state) {
    scenario_clan_world(state).set_playing(lua_toboolean(state, 1) != 0);
    return 0;
}

int lua_update_enabled(lua_State* state) {
    ClanWorld& world = scenario_clan_world(state);
    const Member* m = world.member(member_id_at(state, 1));
    if (m == nullptr) return luaL_error(state, "no such member");
    // The flag is looked up by clan and process, so it shows the game's state and not a copy kept
    // in Member.
    lua_pushboolean(state, update_enabled(world.clan(), m->entry.process) ? 1 : 0);
    return 1;
}

int lua_reference_count(lua_State* state) {
    const Member* m = scenario_clan_world(state).member(member_id_at(state, 1));
    if (m == nullptr) return luaL_error(state, "no such member");
    // Read from the reference object in game memory, so it includes changes made by whoever took
    // or released a reference since the last call.
    lua_pushinteger(state, get<std::uint32_t>(m->entry.reference + engine::member_reference::kCount));
    return 1;
}

// sim.member_state(id): what the module's leases change, as the game sees it: {update_enabled,
// roster_flag, mesh_update, actor_tick, movement_tick, logic, controller_tick, controlled}.
int lua_member_state(lua_State* state) {
    ClanWorld& world = scenario_clan_world(state);
    const Member* m = world.member(member_id_at(state, 1));
    if (m == nullptr) return luaL_error(state, "no such member");
    lua_newtable(state);
    lua_pushboolean(state, update_enabled(world.clan(), m->entry.process) ? 1 : 0);
    lua_setfield(state, -2, "update_enabled");
    // The first two entries hold for every member, with or without a body.
    set_integer(state, "roster_flag", get<std::uint8_t>(m->entry.member_object + engine::member_object::kRosterFlag));
    const std::uintptr_t actor = m->body.actor;
    // A member that is not spawned gets a table of just those two entries. The others read as nil,
    // which scripts must tell from false; going on would read at offsets from a null actor.
    if (actor == 0) return 1;
    set_integer(state, "mesh_update", get<std::uint8_t>(m->body.mesh + engine::skeletal_mesh::kUpdate));
    // Taken from the actor and not from the member's ai_controller, so controller_tick describes
    // whichever controller the pawn has now. Without one it is false.
    const auto controller = get<std::uintptr_t>(actor + engine::pawn::kController);
    lua_pushboolean(state, actor_tick_enabled(actor) ? 1 : 0);
    lua_setfield(state, -2, "actor_tick");
    lua_pushboolean(state, component_tick_enabled(m->body.movement) ? 1 : 0);
    lua_setfield(state, -2, "movement_tick");
    lua_pushboolean(state, logic_enabled(actor) ? 1 : 0);
    lua_setfield(state, -2, "logic");
    lua_pushboolean(state, controller != 0 && actor_tick_enabled(controller) ? 1 : 0);
    lua_setfield(state, -2, "controller_tick");
    // Only the controlled bit is tested; other bits of the flags byte don't affect the result.
    lua_pushboolean(state, (get<std::uint8_t>(actor + engine::pawn::kControlFlags) & engine::pawn::kControlled) != 0);
    lua_setfield(state, -2, "controlled");
    return 1;
}

// sim.live_engine_strings(): the count covers the whole process and not just this scenario.
// Compare it before and after a step: a lasting rise means path names were taken and not given
// back to the game's free function.
int lua_live_engine_strings(lua_State* state) {
    lua_pushinteger(state, static_cast<lua_Integer>(live_engine_strings()));
    return 1;
}

// Called with the table that receives the functions on top of the stack. A new function becomes
// visible to scripts only through an entry here, placed before the null pair.
void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"clan_world", &lua_clan_world},
        {"clan_member", &lua_clan_member},
        {"clan_member_ids", &lua_clan_member_ids},
        {"clan_current_member", &lua_clan_current_member},
        {"clan_pawn", &lua_clan_pawn},
        {"set_playing", &lua_set_playing},
        {"update_enabled", &lua_update_enabled},
        {"reference_count", &lua_reference_count},
        {"live_engine_strings", &lua_live_engine_strings},
        {"member_state", &lua_member_state},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

// As a namespace-scope object it registers install before main runs, so no other code has to name
// this group.
const LuaApiRegistration registration("clan world", &install);

}  // namespace
}  // namespace tirramund::sim
