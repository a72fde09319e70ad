#pragma once
// A running adapter on a stand-in clan world in this process, with a clock the test drives: each
// frame() runs the game's UWorld::Tick through the module's tick detour (so its exception rules
// apply), then the nameplate drawing of the HUD detour. The file worker does not run; tests put
// into the shared state what it would have read.
//
// The save: member 11 (played, at 0,0), 12 (at 600,0), 13 (elder, at 0,600), 14 (child, at 600,600).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "exchange/remote_poses.hpp"
#include "native/session/adapter_session.hpp"
#include "native/game/detours.hpp"
#include "native/module/nameplates.hpp"
#include "native/session/native_state.hpp"
#include "native/players/remote_entry.hpp"
#include "platform/thread_id.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/image/game_image.hpp"
#include "sim/world/game_thread.hpp"
#include "sim/image/object_arena.hpp"
#include "sim/world/world.hpp"

namespace adapter_test {

namespace native = tirramund::native;
namespace sim = tirramund::sim;

inline constexpr std::int64_t kMs = 1'000'000;
inline constexpr std::uint32_t kPlayed = 11;
inline constexpr std::uint32_t kRemote = 12;
inline constexpr std::uint32_t kElder = 13;
inline constexpr std::uint32_t kChild = 14;

inline std::atomic<std::int64_t> g_now{1'000'000 * kMs};
inline std::int64_t test_clock() { return g_now.load(); }

// The pose line the adapter last published, without its line feed, copied under the status mutex.
inline std::string published_pose_line() {
    native::SharedState& shared = native::shared_state();
    std::lock_guard lock(shared.mutex);
    const std::string& text = shared.local_pose_text;
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

inline sim::ClanWorldOptions default_save() {
    sim::ClanWorldOptions options;
    options.members = {
        {kPlayed, "Arna", 2, 0, true, true, {0, 0, 100}, 0},
        {kRemote, "Bodvar", 2, 1, true, true, {600, 0, 100}, 0},
        {kElder, "Ceinwen", 3, 0, true, true, {0, 600, 100}, 0},
        {kChild, "Dagny", 1, 0, true, true, {600, 600, 100}, 0},
    };
    options.played_member = kPlayed;
    return options;
}

class AdapterWorld : public ::testing::Test {
protected:
    // The save the clan world is built from; a test may override it.
    virtual sim::ClanWorldOptions save() const { return default_save(); }

    void SetUp() override {
        image_.publish_as_main();  // weak references resolve only to objects of the published game
        world_.make_current();
        sim::record_game_thread(image_, tirramund::platform::current_thread_id());
        clan_world_ = std::make_unique<sim::ClanWorld>(image_, objects_, world_, save());
        native::set_trampoline(native::Hook::world_tick,
                               reinterpret_cast<void*>(image_.function_address(sim::GameFunctionId::world_tick)));
        start(0);
    }

    void TearDown() override {
        native::module_state().running.store(false);
        native::module_state().stop_requested.store(false);
        native::module_state().session.reset();
        native::publish_status("");
    }

    // What native start commits (without hooks, run directory or worker), with the test's clock.
    void start(std::uint32_t member, bool spectator = false, bool combat_laboratory = false) {
        native::ModuleState& state = native::module_state();
        state.image = native::GameImage{image_.base(), image_.size()};
        state.session = std::make_unique<native::AdapterSession>(
            native::SessionStart{state.image, clan(), game_player(), spectator, member, combat_laboratory},
            &test_clock);
        {
            native::SharedState& shared = native::shared_state();
            std::lock_guard lock(shared.mutex);
            shared.clear_buffers();
        }
        native::publish_status("queued");
        state.stop_requested.store(false);
        state.running.store(true);
    }

    // One frame step_ms after the last.
    void frame(std::int64_t step_ms = 17) {
        g_now += step_ms * kMs;
        native::world_tick_detour(world_.address(), sim::kLevelTickAll, static_cast<float>(step_ms) / 1000.0f);
        native::draw_nameplates(clan_world_->hud().object);
    }
    void frames(int count, std::int64_t step_ms = 17) {
        for (int i = 0; i < count; ++i) frame(step_ms);
    }
    // Frames until the status text begins with prefix (at most count frames); the last status.
    std::string frames_until(const std::string& prefix, int count = 600, std::int64_t step_ms = 17) {
        for (int i = 0; i < count; ++i) {
            if (status().rfind(prefix, 0) == 0) break;
            frame(step_ms);
        }
        return status();
    }

    std::string status() const { return native::status_text(); }
    std::string first_line() const {
        const std::string text = status();
        return text.substr(0, text.find('\n'));
    }
    // The value of a "key=" line of the status text; empty when absent.
    std::string field(const std::string& key) const {
        const std::string text = "\n" + status() + "\n";
        const std::string wanted = "\n" + key + "=";
        const auto at = text.find(wanted);
        if (at == std::string::npos) return {};
        const auto from = at + wanted.size();
        return text.substr(from, text.find('\n', from) - from);
    }

    void assign(std::uint32_t member) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.assigned_member = member;
    }
    // A pose record of a remote player as the worker hands it over.
    static tirramund::exchange::RemotePose pose(std::uint32_t player, std::uint64_t sequence, std::uint32_t member,
                                                 double x, double y, double z, double yaw = 0) {
        tirramund::exchange::RemotePose record;
        record.player = player;
        record.pose.sequence = sequence;
        record.pose.member = member;
        record.pose.location = {x, y, z};
        record.pose.rotation = {0, yaw, 0};
        return record;
    }
    void records(std::vector<tirramund::exchange::RemotePose> poses) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.remote_poses = std::move(poses);
    }
    void owners(std::set<std::uint32_t> members, bool valid) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.remote_owners = std::move(members);
        shared.remote_owners_valid = valid;
    }
    void nameplate(std::uint32_t member, std::u16string name) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.nameplates[member] = std::move(name);
    }

    std::uintptr_t clan() const { return clan_world_->clan(); }
    std::uintptr_t game_player() const { return clan_world_->game_player().object; }
    sim::ClanWorld& clan_world() { return *clan_world_; }
    const sim::Member& member(std::uint32_t id) const { return *clan_world_->member(id); }
    std::uintptr_t actor(std::uint32_t id) const { return clan_world_->member(id)->body.actor; }
    sim::Vec3 location(std::uint32_t id) const { return sim::actor_location(actor(id)); }
    native::AdapterSession& session() const { return *native::module_state().session; }
    const native::AdapterCounters& counters() const { return session().counters; }
    std::size_t leases() const { return session().remote.entries.size(); }
    bool running() const { return native::module_state().running.load(); }

    sim::GameImage image_;
    sim::ObjectArena objects_{image_};
    sim::World world_{image_, objects_};
    std::unique_ptr<sim::ClanWorld> clan_world_;
};

}  // namespace adapter_test
