#pragma once
// A small clan world in this process: a published stand-in image and world with three adults, an
// elder, a child and an unspawned member; the first adult is played. Game functions are called at
// their offsets with their signatures in the stand-in's books (image.function<id>()).

#include <gtest/gtest.h>

#include <memory>

#include "sim/clan_world/clan_world.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"
#include "sim/engine/clan.hpp"
#include "sim/engine/engine_string.hpp"
#include "sim/engine/events.hpp"
#include "sim/engine/game_player.hpp"
#include "sim/engine/hud.hpp"
#include "sim/engine/objects.hpp"
#include "sim/world/game_thread.hpp"

namespace tirramund::sim::testing_support {

inline constexpr std::uint32_t kPlayed = 101;
inline constexpr std::uint32_t kAdult = 102;
inline constexpr std::uint32_t kSecondAdult = 103;
inline constexpr std::uint32_t kElder = 104;
inline constexpr std::uint32_t kChild = 105;
inline constexpr std::uint32_t kUnspawned = 106;
inline constexpr float kFrameSeconds = 1.0f / 60.0f;

inline ClanWorldOptions small_clan() {
    ClanWorldOptions options;
    options.members = {
        {kPlayed, "Ada", engine::demographics::kAdult, 1, true, true, Vec3{0, 0, 100}, 0},
        {kAdult, "Bran", engine::demographics::kAdult, 2, true, true, Vec3{500, 0, 100}, 90},
        {kSecondAdult, "Cael", engine::demographics::kAdult, 0, false, true, Vec3{0, 500, 100}, 0},
        {kElder, "Dara", engine::demographics::kElder, 0, true, true, Vec3{-500, 0, 100}, 0},
        {kChild, "Eli", engine::demographics::kChild, 0, true, true, Vec3{0, -500, 100}, 0},
        {kUnspawned, "Fen", engine::demographics::kAdult, 0, true, false, Vec3{}, 0},
    };
    options.played_member = kPlayed;
    return options;
}

class ClanWorldTest : public ::testing::Test {
protected:
    ClanWorldTest() {
        image.publish_as_main();
        world.make_current();
        clan = std::make_unique<ClanWorld>(image, objects, world, small_clan());
    }

    // Frames through UWorld::Tick at its offset, as the game thread runs them.
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) game_thread.tick_frame(kFrameSeconds);
    }

    std::uintptr_t actor(std::uint32_t id) const { return clan->member(id)->body.actor; }
    std::uintptr_t field(std::uintptr_t object, std::size_t offset) const { return get<std::uintptr_t>(object + offset); }
    std::uintptr_t resolve(std::uintptr_t reference) const {
        return image.function<GameFunctionId::resolve_weak_reference>()(reference);
    }
    Vec3 root_location(std::uintptr_t a) const {
        const std::uintptr_t at = field(a, engine::actor::kRootComponent) + engine::scene_component::kWorldLocation;
        return Vec3{get<float>(at), get<float>(at + 4), get<float>(at + 8)};
    }

    GameImage image;
    ObjectArena objects{image};
    World world{image, objects};
    GameThread game_thread{image, world};
    std::unique_ptr<ClanWorld> clan;
};

}  // namespace tirramund::sim::testing_support
