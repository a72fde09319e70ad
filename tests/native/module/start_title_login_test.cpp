// A title login belongs to the title state it was queued in. A native start that commits before the
// tick takes the login, or while the game's own login runs on the game thread, ends that title state:
// the login's outcome then neither ends the new run, nor clears its stop request, nor reports into
// its status text. The exports run through the export frame with real Lua, on a stand-in image in
// this process; the game's login is the test's, so it can let a start commit in the middle of it.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "native/game/detours.hpp"
#include "native/frame/export_frame.hpp"
#include "native/frame/lua_host_binding.hpp"
#include "native/module/native_start.hpp"
#include "native/session/native_state.hpp"
#include "native/identity/pinned_identity.hpp"
#include "native/module/title_login.hpp"
#include "platform/thread_id.hpp"
#include "sim/engine/title.hpp"
#include "sim/image/game_image.hpp"
#include "sim/world/game_thread.hpp"
#include "sim/image/object_arena.hpp"
#include "sim/image/weak_references.hpp"
#include "sim/world/world.hpp"
#include "tests/scratch_directory.hpp"

namespace {

namespace native = tirramund::native;
namespace sim = tirramund::sim;
namespace title_widget = tirramund::sim::engine::title_widget;
namespace title_owner = tirramund::sim::engine::title_owner;

// The game's title login: counts, lets the test act while it runs, then returns or faults.
int g_logins = 0;
std::function<void()> g_during_login;
bool g_login_faults = false;

void TIRRAMUND_GAME_ABI title_login(std::uintptr_t, std::uint64_t) {
    ++g_logins;
    if (g_during_login) g_during_login();
    if (g_login_faults) {
        volatile std::uintptr_t nowhere = 0;
        (void)*reinterpret_cast<volatile std::uint32_t*>(nowhere + 728);
    }
}

std::uintptr_t TIRRAMUND_GAME_ABI resolve(std::uintptr_t address) { return sim::resolve_weak_reference(address); }

class TitleLoginStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host_ = dlopen(TIRRAMUND_SIM_HOST_PATH, RTLD_NOW | RTLD_LOCAL); }

    void SetUp() override {
        ASSERT_NE(host_, nullptr) << dlerror();
        bool digest_failed = true;
        ASSERT_TRUE(native::bind_lua_host(native::pinned_identity(), methods_, digest_failed));
        lua_ = luaL_newstate();

        image_.publish_as_main();
        world_.make_current();
        sim::record_game_thread(image_, tirramund::platform::current_thread_id());
        image_.set_body<sim::GameFunctionId::resolve_weak_reference>(&resolve);
        image_.set_body<sim::GameFunctionId::title_login>(&title_login);
        native::set_trampoline(native::Hook::world_tick,
                               reinterpret_cast<void*>(image_.function_address(sim::GameFunctionId::world_tick)));

        // A process in which an earlier start installed the hooks and the worker, so these starts
        // create neither.
        native::ModuleState& state = native::module_state();
        hooks_installed_ = state.hooks_installed;
        worker_started_ = state.worker_started.exchange(true);
        state.hooks_installed = true;
        if (const char* previous = getenv("TIRRAMUND_COOP_RUN")) previous_run_ = previous;
        setenv("TIRRAMUND_COOP_RUN", run_.path().c_str(), 1);

        // A shown title widget whose owner takes title input.
        const std::uintptr_t owner = objects_.create("TitlePlayerController", 1024);
        sim::put(widget_ + title_widget::kOwner, owner);
        sim::put(widget_ + title_widget::kInputHandler, objects_.create("TitleInputHandler", 64));
        sim::put<std::uint8_t>(owner + title_owner::kInputActive, 1);
        sim::put_weak_reference(owner + title_owner::kActiveWidget, widget_);
        g_logins = 0;
    }

    void TearDown() override {
        g_during_login = nullptr;
        g_login_faults = false;
        native::ModuleState& state = native::module_state();
        delete state.queued_title_login.exchange(nullptr);
        state.running.store(false);
        state.stop_requested.store(false);
        state.session.reset();
        state.hooks_installed = hooks_installed_;
        state.worker_started.store(worker_started_);
        native::publish_status("");
        if (previous_run_) {
            setenv("TIRRAMUND_COOP_RUN", previous_run_->c_str(), 1);
        } else {
            unsetenv("TIRRAMUND_COOP_RUN");
        }
        lua_close(lua_);
    }

    std::string call(native::ExportBody body, const std::string& arguments = "") {
        lua_settop(lua_, 0);
        EXPECT_EQ(luaL_dostring(lua_, ("return " + arguments).c_str()), LUA_OK) << arguments;
        return native::run_export_body(methods_, lua_, body);
    }
    std::string queue_login() { return call(native::title_login_body, std::to_string(widget_)); }
    std::string start() {
        return call(native::native_start_body, std::to_string(clan_) + ", " + std::to_string(player_) + ", 4");
    }
    std::string stop() { return call(native::native_stop_body); }
    void frame() { native::world_tick_detour(world_.address(), sim::kLevelTickAll, 0.017f); }

    static inline void* host_ = nullptr;
    native::LuaHostMethods methods_;
    lua_State* lua_ = nullptr;
    bool hooks_installed_ = false;
    bool worker_started_ = false;
    std::optional<std::string> previous_run_;
    const ScratchDirectory run_{"title-login"};

    sim::GameImage image_;
    sim::ObjectArena objects_{image_};
    sim::World world_{image_, objects_};
    const std::uintptr_t widget_ = objects_.create("TitleScreenWidget", 1024);
    const std::uintptr_t clan_ = objects_.create("GCClan", 4096);
    const std::uintptr_t player_ = objects_.create("UGCGamePlayer", 4096);
};

constexpr const char* kStoppedText = "stopped\nrestored=0/0\nkeys_released=1";

TEST_F(TitleLoginStartTest, LoginQueuedBeforeAStartIsDroppedWithoutTouchingTheRun) {
    ASSERT_EQ(queue_login(), "OK title login queued");
    ASSERT_EQ(start(), "OK queued");
    // Were the login still performed, its game-thread check would now fail.
    sim::put<std::uint8_t>(widget_ + title_widget::kHidden, 1);
    frame();
    EXPECT_EQ(g_logins, 0) << "no title login while a run goes on";
    EXPECT_TRUE(native::module_state().running.load());
    EXPECT_EQ(native::status_text(), "selecting\nphase=waiting_for_playing") << "the run ticked on this frame";
    EXPECT_EQ(stop(), "OK stop queued");
    frame();
    EXPECT_EQ(native::status_text(), kStoppedText);
}

TEST_F(TitleLoginStartTest, FailureOfALoginDuringWhichAStartCommittedStaysOutOfTheRun) {
    ASSERT_EQ(queue_login(), "OK title login queued");
    // While the game thread is inside the game's login, the scripts start a run and ask it to stop
    // on their own thread; then the login faults.
    std::string started;
    std::string stopped;
    g_during_login = [&] {
        std::thread([&] {
            started = start();
            stopped = stop();
        }).join();
    };
    g_login_faults = true;
    frame();
    EXPECT_EQ(g_logins, 1);
    EXPECT_EQ(started, "OK queued");
    EXPECT_EQ(stopped, "OK stop queued");
    EXPECT_TRUE(native::module_state().running.load()) << "the failure does not end the new run";
    EXPECT_TRUE(native::module_state().stop_requested.load()) << "nor clear its stop request";
    EXPECT_EQ(native::status_text(), "queued") << "nor report into it";
    // The stop the scripts asked for is the new run's own.
    frame();
    EXPECT_FALSE(native::module_state().running.load());
    EXPECT_EQ(native::status_text(), kStoppedText);
}

}  // namespace
