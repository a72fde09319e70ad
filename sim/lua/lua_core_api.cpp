// The `sim` functions every scenario has: frames on the game thread, other threads, damage to the
// image, objects, and the captured standard error.

#include <lua.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sim/engine/build.hpp"
#include "sim/engine/functions.hpp"
#include "platform/thread_id.hpp"
#include "sim/lua/scenario.hpp"
#include "sim/lua/stderr_capture.hpp"

namespace tirramund::sim {
namespace {


// Largest number of threads sim.call_concurrently starts.
constexpr lua_Integer kMaxConcurrentCalls = 64;

lua_Integer as_lua(std::uintptr_t address) { return static_cast<lua_Integer>(address); }
std::uintptr_t as_address(lua_State* state, int index) {
    return static_cast<std::uintptr_t>(luaL_checkinteger(state, index));
}

bool on_recorded_game_thread(const GameImage& image) {
    return get<std::uint8_t>(image.address(engine::globals::kGameThreadIdInitialised)) != 0 &&
           get<std::uint32_t>(image.address(engine::globals::kGameThreadId)) == platform::current_thread_id();
}

char g_game_thread_queue_key = 0;

// The functions handed to ExecuteInGameThread and not yet run, oldest first (a table in the registry).
void push_game_thread_queue(lua_State* state) {
    if (lua_rawgetp(state, LUA_REGISTRYINDEX, &g_game_thread_queue_key) == LUA_TTABLE) return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &g_game_thread_queue_key);
}

// ExecuteInGameThread(fn), as the scripting host offers it: fn runs on the game thread before the
// next frame. Callable from any thread of the script.
int execute_in_game_thread(lua_State* state) {
    luaL_checktype(state, 1, LUA_TFUNCTION);
    push_game_thread_queue(state);
    lua_pushvalue(state, 1);
    lua_rawseti(state, -2, static_cast<lua_Integer>(lua_rawlen(state, -2) + 1));
    lua_pop(state, 1);
    return 0;
}

// Runs what was queued so far; functions queued meanwhile wait for the next frame. An error ends the
// script, as it would show in the game's log.
void run_game_thread_queue(lua_State* state) {
    push_game_thread_queue(state);
    const lua_Integer queued = static_cast<lua_Integer>(lua_rawlen(state, -1));
    if (queued == 0) {
        lua_pop(state, 1);
        return;
    }
    lua_newtable(state);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &g_game_thread_queue_key);
    for (lua_Integer i = 1; i <= queued; ++i) {
        lua_rawgeti(state, -1, i);
        lua_call(state, 0, 0);
    }
    lua_pop(state, 1);
}

// sim.tick([count [, frames_per_second]]): frames through UWorld::Tick, each after the functions
// queued for the game thread; game thread only. With a rate above 0 each frame waits for its time.
int tick(lua_State* state) {
    Scenario& scenario = scenario_of(state);
    const lua_Integer count = luaL_optinteger(state, 1, 1);
    const lua_Number rate = luaL_optnumber(state, 2, 0);
    luaL_argcheck(state, count >= 0, 1, "frame count must not be negative");
    luaL_argcheck(state, rate >= 0, 2, "frame rate must not be negative");
    if (!on_recorded_game_thread(scenario.image)) return luaL_error(state, "sim.tick needs the game thread");
    // Lua errors of queued functions unwind this frame without destructors: only trivial locals here.
    FramePacer pacer(rate);
    for (lua_Integer frame = 0; frame < count; ++frame) {
        pacer.wait_for_next_frame();
        run_game_thread_queue(state);
        scenario.game_thread.tick_frame(pacer.delta_seconds());
    }
    return 0;
}

// sim.tick_off_game_thread(): one frame of UWorld::Tick for the current world on a new thread that is
// not the game thread (as an engine worker ticking the world would), while the caller waits.
int tick_off_game_thread(lua_State* state) {
    Scenario& scenario = scenario_of(state);
    const auto world_tick = scenario.image.function<GameFunctionId::world_tick>();
    const std::uintptr_t world = current_world(scenario.image);
    bool started = true;
    try {
        std::thread([&] { world_tick(world, kLevelTickAll, kDefaultFrameSeconds); }).join();
    } catch (const std::exception&) {
        started = false;
    }
    if (!started) return luaL_error(state, "no thread could be started");
    return 0;
}

// sim.on_script_thread(fn, ...): calls fn(...) on a new thread (not the game thread) while the caller
// waits, and returns its results; an error inside is raised again here.
int on_script_thread(lua_State* state) {
    luaL_checktype(state, 1, LUA_TFUNCTION);
    // fn is at 1 with its arguments above it and nothing below, so afterwards only its results remain.
    const int argument_count = lua_gettop(state) - 1;
    int status = LUA_OK;
    bool started = true;
    try {
        std::thread thread([&] { status = lua_pcall(state, argument_count, LUA_MULTRET, 0); });
        thread.join();
    } catch (const std::exception&) {
        started = false;
    }
    if (!started) return luaL_error(state, "no thread could be started");
    if (status != LUA_OK) return lua_error(state);
    return lua_gettop(state);
}

struct ConcurrentOutcome {
    bool loaded = false;
    bool has_result = false;
    std::string result;
};

// Each thread loads the export into its own Lua state, then all call it at the same moment. The
// states stay open: closing them would unload the module, which a game never does.
std::vector<ConcurrentOutcome> call_on_threads(const std::string& module_path, const std::string& export_name,
                                               std::size_t thread_count, const std::vector<lua_Integer>& arguments) {
    std::vector<ConcurrentOutcome> outcomes(thread_count);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 0; i < thread_count; ++i) {
            lua_State* own = luaL_newstate();
            if (own == nullptr) break;
            luaL_openlibs(own);
            threads.emplace_back([&, own, i] {
                lua_getglobal(own, "package");
                lua_getfield(own, -1, "loadlib");
                lua_pushstring(own, module_path.c_str());
                lua_pushstring(own, export_name.c_str());
                const bool loaded = lua_pcall(own, 2, 1, 0) == LUA_OK && lua_isfunction(own, -1);
                while (!go.load()) std::this_thread::yield();
                if (!loaded) return;
                outcomes[i].loaded = true;
                for (const lua_Integer argument : arguments) lua_pushinteger(own, argument);
                if (lua_pcall(own, static_cast<int>(arguments.size()), 1, 0) != LUA_OK) return;
                if (lua_isstring(own, -1)) {
                    outcomes[i].has_result = true;
                    outcomes[i].result = lua_tostring(own, -1);
                }
            });
        }
    } catch (const std::exception&) {
        // Fewer threads than asked; those that run still call, the others report not loaded.
    }
    go.store(true);
    for (auto& thread : threads) thread.join();
    return outcomes;
}

// sim.call_concurrently(export_name, threads, ...integers): the export called from that many threads
// at once, each with its own Lua state. Returns each thread's result (nil when the export gave none,
// false when it could not be loaded or called).
int call_concurrently(lua_State* state) {
    Scenario& scenario = scenario_of(state);
    const char* export_name = luaL_checkstring(state, 1);
    const lua_Integer thread_count = luaL_checkinteger(state, 2);
    luaL_argcheck(state, thread_count >= 1 && thread_count <= kMaxConcurrentCalls, 2, "1 to 64 threads");
    const int top = lua_gettop(state);
    for (int i = 3; i <= top; ++i) luaL_checkinteger(state, i);

    std::vector<ConcurrentOutcome> outcomes;
    try {
        std::vector<lua_Integer> arguments;
        for (int i = 3; i <= top; ++i) arguments.push_back(lua_tointeger(state, i));
        outcomes = call_on_threads(scenario.module_path, export_name, static_cast<std::size_t>(thread_count),
                                   arguments);
    } catch (const std::exception&) {
        outcomes.clear();
    }
    lua_createtable(state, static_cast<int>(thread_count), 0);
    for (lua_Integer i = 1; i <= thread_count; ++i) {
        const auto index = static_cast<std::size_t>(i - 1);
        if (index >= outcomes.size() || !outcomes[index].loaded) {
            lua_pushboolean(state, 0);
        } else if (outcomes[index].has_result) {
            lua_pushlstring(state, outcomes[index].result.data(), outcomes[index].result.size());
        } else {
            lua_pushnil(state);
        }
        lua_rawseti(state, -2, i);
    }
    return 1;
}

// sim.damage(name): see ImageDamage.
int damage(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    ImageDamage kind{};
    if (!parse_image_damage(name, kind)) return luaL_error(state, "unknown image damage '%s'", name);
    scenario_of(state).image.damage(kind);
    return 0;
}

int repair_image(lua_State* state) {
    scenario_of(state).image.repair_headers();
    return 0;
}

// sim.patch_code(rva, offset, byte): overwrites one byte of the game function at that offset.
int patch_code(lua_State* state) {
    const lua_Integer rva = luaL_checkinteger(state, 1);
    const lua_Integer offset = luaL_checkinteger(state, 2);
    const lua_Integer value = luaL_checkinteger(state, 3);
    luaL_argcheck(state, offset >= 0 && offset < kFunctionThunkLength, 2, "offset inside the function's code");
    luaL_argcheck(state, value >= 0 && value <= 255, 3, "a byte");
    for (const auto& info : engine::kGameFunctions) {
        if (info.rva == rva) {
            scenario_of(state).image.patch_code(info.id, static_cast<std::size_t>(offset),
                                                static_cast<std::uint8_t>(value));
            return 0;
        }
    }
    return luaL_error(state, "no game function at offset 0x%I", rva);
}

int captured_stderr(lua_State* state) {
    const StderrCapture* capture = scenario_of(state).stderr_capture;
    const std::string text = capture != nullptr ? capture->text() : std::string();
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

int image_base(lua_State* state) {
    lua_pushinteger(state, as_lua(scenario_of(state).image.base()));
    return 1;
}

int world(lua_State* state) {
    lua_pushinteger(state, as_lua(scenario_of(state).world.address()));
    return 1;
}

int frames_ticked(lua_State* state) {
    lua_pushinteger(state, static_cast<lua_Integer>(scenario_of(state).world.frames_ticked()));
    return 1;
}

// sim.new_world([ticked]): another UWorld object, not current. With ticked true it is ticked after
// the current world in every frame, like a preview world.
int new_world(lua_State* state) {
    Scenario& scenario = scenario_of(state);
    const bool ticked = lua_toboolean(state, 1) != 0;
    std::uintptr_t world = 0;
    try {
        world = scenario.objects.create("UWorld", kWorldObjectSize);
        if (ticked) scenario.game_thread.add_extra_world(world);
    } catch (const std::exception&) {
        world = 0;
    }
    if (world == 0) return luaL_error(state, "no further world could be made");
    lua_pushinteger(state, as_lua(world));
    return 1;
}

// sim.set_current_world(address): what loading another save does to the engine's current world.
int set_current_world(lua_State* state) {
    Scenario& scenario = scenario_of(state);
    put(scenario.image.address(engine::globals::kCurrentWorld), as_address(state, 1));
    return 0;
}

// sim.world_frames(address): frames UWorld::Tick ran for that world.
int world_frames(lua_State* state) {
    const std::uintptr_t world = as_address(state, 1);
    lua_pushinteger(state, static_cast<lua_Integer>(get<std::uint64_t>(world + kWorldFrameCounterOffset)));
    return 1;
}

int thread_id(lua_State* state) {
    lua_pushinteger(state, static_cast<lua_Integer>(platform::current_thread_id()));
    return 1;
}

// sim.new_object(class_name, size): address of a zeroed live object of that class.
int new_object(lua_State* state) {
    const char* class_name = luaL_checkstring(state, 1);
    const lua_Integer size = luaL_checkinteger(state, 2);
    luaL_argcheck(state, size >= 8 && size <= static_cast<lua_Integer>(ObjectArena::kMaxBlockSize), 2,
                  "object size");
    std::uintptr_t object = 0;
    try {
        object = scenario_of(state).objects.create(class_name, static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        object = 0;
    }
    if (object == 0) return luaL_error(state, "object of class '%s' could not be made", class_name);
    lua_pushinteger(state, as_lua(object));
    return 1;
}

int retire_object(lua_State* state) {
    scenario_of(state).objects.retire(as_address(state, 1));
    return 0;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"tick", &tick},
        {"on_script_thread", &on_script_thread},
        {"tick_off_game_thread", &tick_off_game_thread},
        {"call_concurrently", &call_concurrently},
        {"damage", &damage},
        {"repair_image", &repair_image},
        {"patch_code", &patch_code},
        {"captured_stderr", &captured_stderr},
        {"image_base", &image_base},
        {"world", &world},
        {"frames_ticked", &frames_ticked},
        {"new_world", &new_world},
        {"set_current_world", &set_current_world},
        {"world_frames", &world_frames},
        {"thread_id", &thread_id},
        {"new_object", &new_object},
        {"retire_object", &retire_object},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
    lua_pushcfunction(state, &execute_in_game_thread);
    lua_setfield(state, -2, "execute_in_game_thread");
    // Mod-style scripts call it by the scripting host's own name.
    lua_pushcfunction(state, &execute_in_game_thread);
    lua_setglobal(state, "ExecuteInGameThread");
}

const LuaApiRegistration registration("core", &install);

}  // namespace
}  // namespace tirramund::sim
