// The `sim` functions of the clan world: build a clan with its members and the local game player,
// read members and bodies, walk and place characters, switch or replace bodies as the game does,
// and read what the HUD drew.

#include <lua.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "native/game_layout_clan.hpp"
#include "sim/clan_world.hpp"
#include "sim/controller.hpp"
#include "sim/object_names.hpp"
#include "sim/scenario.hpp"

namespace tirramund::sim {
namespace {

namespace offsets = native::layout::offsets;

// One clan world per scenario, keyed by the scenario's address. The mutex guards the map itself,
// not the worlds in it.
struct ClanWorlds {
    std::mutex mutex;
    std::map<const Scenario*, std::unique_ptr<ClanWorld>> worlds;
};

// Never destroyed, like the scenarios themselves: the game thread may still tick them at exit.
ClanWorlds& clan_worlds() {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static ClanWorlds* const instance = new ClanWorlds;
    return *instance;
}

// Finds the world that belongs to the calling Lua state's scenario. The pointer stays good after
// the lock is released, because a finished world is never taken out of the table: the only erase
// is on the failure path of lua_clan_world().
ClanWorld& clan_world(lua_State* state) {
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

// Lua integers are signed, so an address with the top bit set shows as negative; address_at()
// casts it back to the same address.
lua_Integer as_lua(std::uintptr_t address) { return static_cast<lua_Integer>(address); }
// Checks only that the argument is an integer. The functions below read and write memory at the
// result, so scripts must pass addresses of live objects.
std::uintptr_t address_at(lua_State* state, int index) {
    return static_cast<std::uintptr_t>(luaL_checkinteger(state, index));
}
std::uint32_t member_id_at(lua_State* state, int index) {
    const lua_Integer id = luaL_checkinteger(state, index);
    // The range is checked before the cast, which would otherwise wrap: 0x100000001 would turn
    // into member 1. Zero is refused as well.
    luaL_argcheck(state, id > 0 && id <= 0xFFFFFFFF, index, "member ID");
    return static_cast<std::uint32_t>(id);
}
float float_at(lua_State* state, int index) { return static_cast<float>(luaL_checknumber(state, index)); }

// Expects the table on top of the stack. The push moves it to index -2, and lua_setfield pops the
// value, so the table is on top again afterwards.
void set_integer(lua_State* state, const char* key, lua_Integer value) {
    lua_pushinteger(state, value);
    lua_setfield(state, -2, key);
}
void set_number(lua_State* state, const char* key, lua_Number value) {
    lua_pushnumber(state, value);
    lua_setfield(state, -2, key);
}

// A missing field gives the fallback, while a field of the wrong type raises a Lua error instead
// of being ignored. The stack is left as it was found.
lua_Integer field_integer(lua_State* state, int table, const char* key, lua_Integer fallback) {
    lua_getfield(state, table, key);
    const lua_Integer value = lua_isnil(state, -1) ? fallback : luaL_checkinteger(state, -1);
    lua_pop(state, 1);
    return value;
}
lua_Number field_number(lua_State* state, int table, const char* key, lua_Number fallback) {
    lua_getfield(state, table, key);
    const lua_Number value = lua_isnil(state, -1) ? fallback : luaL_checknumber(state, -1);
    lua_pop(state, 1);
    return value;
}
bool field_boolean(lua_State* state, int table, const char* key, bool fallback) {
    lua_getfield(state, table, key);
    // Lua truth applies: only nil and false are false, and nil has already taken the fallback. A
    // field set to 0 therefore counts as true.
    const bool value = lua_isnil(state, -1) ? fallback : lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return value;
}

// "child", "adult", "elder" or a life-stage number.
std::uint8_t life_stage(lua_State* state, int table) {
    lua_getfield(state, table, "age");
    // Stays in place when the member has no age field.
    std::uint8_t stage = offsets::kLifeStageAdult;
    // Tests the real type, not lua_isstring(), which also accepts numbers. The number 2 goes to
    // the branch below, while the string "2" is refused as an unknown age.
    if (lua_type(state, -1) == LUA_TSTRING) {
        const std::string age = lua_tostring(state, -1);
        if (age == "child") {
            stage = offsets::kLifeStageChild;
        } else if (age == "adult") {
            stage = offsets::kLifeStageAdult;
        } else if (age == "elder") {
            stage = offsets::kLifeStageElder;
        } else {
            luaL_error(state, "age must be child, adult, elder or a number, not '%s'", age.c_str());
        }
    } else if (!lua_isnil(state, -1)) {
        const lua_Integer value = luaL_checkinteger(state, -1);
        // Without this check the cast would wrap, so 256 would become 0.
        if (value < 0 || value > 255) luaL_error(state, "age number must be a byte");
        stage = static_cast<std::uint8_t>(value);
    }
    lua_pop(state, 1);
    return stage;
}

// Leaves one new table on the stack, which the caller returns as its result. The values are
// addresses taken at this moment.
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
//   played = id, canvas_width =, canvas_height =, handover_frames =}: builds the clan world of this
// game (once); returns its addresses.
int lua_clan_world(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    ClanWorldOptions options;
    lua_getfield(state, 1, "members");
    luaL_argcheck(state, lua_istable(state, -1), 1, "members table required");
    // An absolute index, which stays valid while the loop pushes each member table above it.
    const int members = lua_gettop(state);
    // For a list with holes Lua may report any border as its length, so members after a nil can be
    // left out, or the nil itself is reached and refused in the loop.
    const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(state, members));
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_rawgeti(state, members, i);
        const int m = lua_gettop(state);
        luaL_argcheck(state, lua_istable(state, m), 1, "each member is a table");
        MemberSpec spec;
        // Unnamed IDs count up from the position: the first member gets 101, the second 102.
        const lua_Integer id = field_integer(state, m, "id", 100 + i);
        luaL_argcheck(state, id > 0 && id <= 0xFFFFFFFF, 1, "member ID");
        spec.id = static_cast<std::uint32_t>(id);
        lua_getfield(state, m, "name");
        // The default is built from the ID, for example "Member101", so it must come after spec.id
        // is set.
        spec.name = lua_isnil(state, -1) ? "Member" + std::to_string(spec.id) : luaL_checkstring(state, -1);
        lua_pop(state, 1);
        spec.life_stage = life_stage(state, m);
        const lua_Integer variant = field_integer(state, m, "variant", 0);
        luaL_argcheck(state, variant >= 0 && variant <= 255, 1, "variant is a byte");
        spec.variant = static_cast<std::uint8_t>(variant);
        spec.available = field_boolean(state, m, "available", true);
        spec.spawned = field_boolean(state, m, "spawned", true);
        // By default members stand in a row along x, 200 units apart: the first at (200, 0, 100),
        // the second at (400, 0, 100).
        spec.location = Vec3{static_cast<float>(field_number(state, m, "x", 200.0 * static_cast<double>(i))),
                             static_cast<float>(field_number(state, m, "y", 0)),
                             static_cast<float>(field_number(state, m, "z", 100))};
        spec.yaw = static_cast<float>(field_number(state, m, "yaw", 0));
        options.members.push_back(spec);
        // Drops the member table, so the stack does not grow by a slot per member; a long list
        // would otherwise use up the slots Lua guarantees to a C function.
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    // Without a played field the first member is played. An empty list then falls back to 0, which
    // the next check refuses, so it needs an explicit ID to get further.
    const lua_Integer played = field_integer(state, 1, "played",
                                             options.members.empty() ? 0 : options.members.front().id);
    luaL_argcheck(state, played > 0 && played <= 0xFFFFFFFF, 1, "played member ID");
    options.played_member = static_cast<std::uint32_t>(played);
    // The options' own initial values serve as fallbacks here and below, so the defaults live in
    // ClanWorldOptions alone.
    options.canvas_width = static_cast<float>(field_number(state, 1, "canvas_width", options.canvas_width));
    options.canvas_height = static_cast<float>(field_number(state, 1, "canvas_height", options.canvas_height));
    const lua_Integer frames = field_integer(state, 1, "handover_frames", options.handover_frames);
    // Bounds the value before it is cast to an unsigned type; -1 would otherwise become a huge
    // wait.
    luaL_argcheck(state, frames >= 0 && frames <= 1000000, 1, "handover frames");
    options.handover_frames = static_cast<std::uint32_t>(frames);

    Scenario& scenario = scenario_of(state);
    ClanWorlds& table = clan_worlds();
    // Held from the check through the construction, so a scenario cannot get two worlds. A
    // unique_lock is used because the error paths must release it by hand before raising a Lua
    // error.
    std::unique_lock lock(table.mutex);
    if (table.worlds.count(&scenario) != 0) {
        lock.unlock();
        return luaL_error(state, "this game already has its clan world");
    }
    std::string error;
    // The message is carried out of the handler as a string, so the Lua error can be raised later,
    // once the table is cleaned up and unlocked.
    try {
        table.worlds[&scenario] =
            std::make_unique<ClanWorld>(scenario.image, scenario.objects, scenario.world, options);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    ClanWorld* world = error.empty() ? table.worlds[&scenario].get() : nullptr;
    // A key left behind with a null world would make the next attempt report that the world
    // already exists. Erasing it lets a script correct its options and try again; erasing an
    // absent key does nothing.
    if (!error.empty()) table.worlds.erase(&scenario);
    lock.unlock();
    if (world == nullptr) return luaL_error(state, "%s", error.c_str());
    push_world(state, *world);
    return 1;
}

// sim.clan_member(id): table of the member's objects (actor 0 when not spawned); nil when unknown.
int lua_clan_member(lua_State* state) {
    // An unknown ID gives nil, so scripts can test for a member. lua_update_enabled() and
    // lua_reference_count() raise an error for the same case.
    const Member* m = clan_world(state).member(member_id_at(state, 1));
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
    // The body's addresses are read at the time of the call. After sim.replace_body a script
    // should ask again instead of keeping the old table.
    set_integer(state, "actor", as_lua(m->body.actor));
    set_integer(state, "root", as_lua(m->body.root));
    set_integer(state, "mesh", as_lua(m->body.mesh));
    set_integer(state, "mesh_asset", as_lua(m->body.mesh_asset));
    set_integer(state, "movement", as_lua(m->body.movement));
    set_integer(state, "ai_controller", as_lua(m->ai_controller));
    return 1;
}

int lua_clan_member_ids(lua_State* state) {
    const auto ids = clan_world(state).member_ids();
    lua_createtable(state, static_cast<int>(ids.size()), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        lua_pushinteger(state, ids[i]);
        // Lua lists start at 1, hence i + 1. lua_rawseti pops the ID, leaving the list on top for
        // the next round.
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int lua_clan_current_member(lua_State* state) {
    lua_pushinteger(state, clan_world(state).current_member());
    return 1;
}

int lua_clan_pawn(lua_State* state) {
    lua_pushinteger(state, as_lua(clan_world(state).pawn()));
    return 1;
}

int lua_set_playing(lua_State* state) {
    // A missing argument counts as false, so sim.set_playing() without one turns playing off.
    clan_world(state).set_playing(lua_toboolean(state, 1) != 0);
    return 0;
}

// sim.set_handover(frames) or sim.set_handover(false): frames until the game hands a body over, or never.
int lua_set_handover(lua_State* state) {
    ClanWorld& world = clan_world(state);
    // Only false takes this path. true goes on to luaL_checkinteger() and raises an error, because
    // it names no number of frames.
    if (lua_isboolean(state, 1) && lua_toboolean(state, 1) == 0) {
        world.set_handover_blocked(true);
        return 0;
    }
    const lua_Integer frames = luaL_checkinteger(state, 1);
    luaL_argcheck(state, frames >= 0 && frames <= 1000000, 1, "handover frames");
    // Giving a frame count also lifts an earlier sim.set_handover(false); without this the new
    // count would be set while handover stayed blocked.
    world.set_handover_blocked(false);
    world.set_handover_frames(static_cast<std::uint32_t>(frames));
    return 0;
}

int lua_pending_switches(lua_State* state) {
    lua_pushinteger(state, static_cast<lua_Integer>(clan_world(state).switch_events().pending()));
    return 1;
}

// The result tells the script what game_switches_player() returned; an ID outside the valid range
// raises an error instead.
int lua_game_switch_player(lua_State* state) {
    lua_pushboolean(state, clan_world(state).game_switches_player(member_id_at(state, 1)) ? 1 : 0);
    return 1;
}

int lua_replace_body(lua_State* state) {
    ClanWorld& world = clan_world(state);
    const std::uint32_t id = member_id_at(state, 1);
    std::uintptr_t actor = 0;
    // A C++ exception must not travel through Lua's C frames, so it is caught here and reported as
    // a Lua error with the same message.
    try {
        actor = world.replace_body(id).actor;
    } catch (const std::exception& failure) {
        return luaL_error(state, "%s", failure.what());
    }
    lua_pushinteger(state, as_lua(actor));
    return 1;
}

int lua_set_wander(lua_State* state) {
    ClanWorld& world = clan_world(state);
    const std::uint32_t id = member_id_at(state, 1);
    // The two numbers are passed on as separate x and y components, not as a direction and a speed
    // as in sim.walk.
    const float vx = float_at(state, 2), vy = float_at(state, 3);
    try {
        world.set_wander(id, vx, vy);
    } catch (const std::exception& failure) {
        return luaL_error(state, "%s", failure.what());
    }
    return 0;
}

// sim.walk(actor, direction_x, direction_y, speed, seconds)
int lua_walk(lua_State* state) {
    // Looked up before the arguments are read, so a script that has not built its world gets that
    // message first.
    ClanWorld& world = clan_world(state);
    const std::uintptr_t actor = address_at(state, 1);
    const float dx = float_at(state, 2), dy = float_at(state, 3), speed = float_at(state, 4),
                seconds = float_at(state, 5);
    try {
        // This only records the walk; the actor moves when Walking::step() next runs. A zero
        // direction or a negative speed comes back as a Lua error through the handler below.
        world.walking().walk(actor, dx, dy, speed, seconds);
    } catch (const std::exception& failure) {
        return luaL_error(state, "%s", failure.what());
    }
    return 0;
}

int lua_walking(lua_State* state) {
    // True while a walk is stored for the actor, which includes one that has been requested but
    // not yet stepped.
    lua_pushboolean(state, clan_world(state).walking().walking(address_at(state, 1)) ? 1 : 0);
    return 1;
}

int lua_actor_location(lua_State* state) {
    // Works from the actor's address alone and needs no clan world. The coordinates come back as
    // three results, not as a table.
    const Vec3 location = actor_location(address_at(state, 1));
    lua_pushnumber(state, location.x);
    lua_pushnumber(state, location.y);
    lua_pushnumber(state, location.z);
    return 3;
}

int lua_actor_rotation(lua_State* state) {
    const Rotator rotation = actor_rotation(address_at(state, 1));
    // Pitch, yaw, roll is also the order sim.place_actor takes, so the three results can be passed
    // straight on.
    lua_pushnumber(state, rotation.pitch);
    lua_pushnumber(state, rotation.yaw);
    lua_pushnumber(state, rotation.roll);
    return 3;
}

// sim.place_actor(actor, x, y, z [, pitch, yaw, roll]): as the game moving it (no module involved).
int lua_place_actor(lua_State* state) {
    const std::uintptr_t actor = address_at(state, 1);
    const Vec3 location{float_at(state, 2), float_at(state, 3), float_at(state, 4)};
    // The rotation is used only when all three angles are present. With five or six arguments the
    // extra ones are ignored and the actor is placed by location alone.
    if (lua_gettop(state) >= 7) {
        place_actor(actor, location, Rotator{float_at(state, 5), float_at(state, 6), float_at(state, 7)});
    } else {
        place_actor(actor, location);
    }
    return 0;
}

// sim.tick_state(actor): {actor_tick, movement_tick, logic, controller_tick} of a character.
int lua_tick_state(lua_State* state) {
    const std::uintptr_t actor = address_at(state, 1);
    const auto movement = get<std::uintptr_t>(actor + offsets::kCharacterMovement);
    const auto controller = get<std::uintptr_t>(actor + offsets::kPawnController);
    lua_newtable(state);
    lua_pushboolean(state, actor_tick_enabled(actor) ? 1 : 0);
    lua_setfield(state, -2, "actor_tick");
    // A zero movement component reads as not ticking, and the test comes first so that the
    // component is not looked at. The controller below is treated alike.
    lua_pushboolean(state, movement != 0 && component_tick_enabled(movement) ? 1 : 0);
    lua_setfield(state, -2, "movement_tick");
    lua_pushboolean(state, logic_enabled(actor) ? 1 : 0);
    lua_setfield(state, -2, "logic");
    lua_pushboolean(state, controller != 0 && actor_tick_enabled(controller) ? 1 : 0);
    lua_setfield(state, -2, "controller_tick");
    return 1;
}

int lua_update_enabled(lua_State* state) {
    ClanWorld& world = clan_world(state);
    const Member* m = world.member(member_id_at(state, 1));
    if (m == nullptr) return luaL_error(state, "no such member");
    // Searches the clan's update list for the member's process, so it shows changes made through
    // the game function as well as those made from C++.
    lua_pushboolean(state, update_enabled(world.clan(), m->entry.process) ? 1 : 0);
    return 1;
}

int lua_reference_count(lua_State* state) {
    const Member* m = clan_world(state).member(member_id_at(state, 1));
    if (m == nullptr) return luaL_error(state, "no such member");
    // Read from the reference object's memory on each call. add_clan_member() starts it at 1, so a
    // higher number means that further references are being held.
    lua_pushinteger(state, get<std::uint32_t>(m->entry.reference + offsets::kMemberReferenceCount));
    return 1;
}

// sim.hud_texts(): what the HUD drew in the latest frame: {text, x, y, red, green, blue, alpha, scale}.
int lua_hud_texts(lua_State* state) {
    // A copy local to this call, so the size used for the table and the entries read in the loop
    // belong to the same frame.
    const auto texts = clan_world(state).hud_recording().frame_texts();
    lua_createtable(state, static_cast<int>(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const DrawnText& t = texts[i];
        lua_newtable(state);
        // The length is passed explicitly, so text containing a zero byte reaches Lua whole.
        lua_pushlstring(state, t.text.data(), t.text.size());
        lua_setfield(state, -2, "text");
        set_number(state, "x", t.x);
        set_number(state, "y", t.y);
        set_number(state, "red", t.red);
        set_number(state, "green", t.green);
        set_number(state, "blue", t.blue);
        set_number(state, "alpha", t.alpha);
        set_number(state, "scale", t.scale);
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int lua_hud_text_total(lua_State* state) {
    // Gives a number only; sim.hud_texts is the one that returns the entries themselves.
    lua_pushinteger(state, static_cast<lua_Integer>(clan_world(state).hud_recording().total_texts()));
    return 1;
}

int lua_set_canvas(lua_State* state) {
    set_canvas_size(clan_world(state).hud(), float_at(state, 1), float_at(state, 2));
    return 0;
}

int lua_set_bounds_extent(lua_State* state) {
    const std::uintptr_t actor = address_at(state, 1);
    // The extent is three consecutive 4-byte floats, x, y and z, at offsets 0, 4 and 8.
    put(actor + kCharacterBoundsExtent, float_at(state, 2));
    put(actor + kCharacterBoundsExtent + 4, float_at(state, 3));
    put(actor + kCharacterBoundsExtent + 8, float_at(state, 4));
    return 0;
}

int lua_set_custom_animation(lua_State* state) {
    const std::uintptr_t actor = address_at(state, 1);
    // The flag sits two pointers away: the actor leads to a holder, the holder to the animation
    // state, and the state has the active byte. The actor must already have both objects.
    const auto holder = get<std::uintptr_t>(actor + offsets::kCharacterCustomAnimation);
    const auto animation_state = get<std::uintptr_t>(holder + offsets::kCustomAnimationState);
    // Writes exactly 1 or 0. A missing second argument counts as false and clears the flag.
    put<std::uint8_t>(animation_state + offsets::kCustomAnimationActive, lua_toboolean(state, 2) ? 1 : 0);
    return 0;
}

int lua_custom_animation_playing(lua_State* state) {
    lua_pushboolean(state, custom_animation_playing(address_at(state, 1)) ? 1 : 0);
    return 1;
}

int lua_live_engine_strings(lua_State* state) {
    // The count does not belong to one clan world, so this works before sim.clan_world is called.
    lua_pushinteger(state, static_cast<lua_Integer>(live_engine_strings()));
    return 1;
}

void install(lua_State* state) {
    // The pair of null pointers ends the list for luaL_setfuncs, so new functions go above it.
    static const luaL_Reg functions[] = {
        {"clan_world", &lua_clan_world},
        {"clan_member", &lua_clan_member},
        {"clan_member_ids", &lua_clan_member_ids},
        {"clan_current_member", &lua_clan_current_member},
        {"clan_pawn", &lua_clan_pawn},
        {"set_playing", &lua_set_playing},
        {"set_handover", &lua_set_handover},
        {"pending_switches", &lua_pending_switches},
        {"game_switch_player", &lua_game_switch_player},
        {"replace_body", &lua_replace_body},
        {"set_wander", &lua_set_wander},
        {"walk", &lua_walk},
        {"walking", &lua_walking},
        {"actor_location", &lua_actor_location},
        {"actor_rotation", &lua_actor_rotation},
        {"place_actor", &lua_place_actor},
        {"tick_state", &lua_tick_state},
        {"update_enabled", &lua_update_enabled},
        {"reference_count", &lua_reference_count},
        {"hud_texts", &lua_hud_texts},
        {"hud_text_total", &lua_hud_text_total},
        {"set_canvas", &lua_set_canvas},
        {"set_bounds_extent", &lua_set_bounds_extent},
        {"set_custom_animation", &lua_set_custom_animation},
        {"custom_animation_playing", &lua_custom_animation_playing},
        {"live_engine_strings", &lua_live_engine_strings},
        {nullptr, nullptr},
    };
    // Adds the functions to the table on top of the stack, which the caller of install() must have
    // pushed. The 0 means that they share no upvalues.
    luaL_setfuncs(state, functions, 0);
}

// Constructed during static initialisation, which hands install over for later use. Nothing else
// here refers to install, so without this object none of these functions would reach Lua.
const LuaApiRegistration registration("clan world", &install);

}  // namespace
}  // namespace tirramund::sim
