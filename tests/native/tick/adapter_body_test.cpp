// The body checks and the spectator mirror against a stand-in clan world: the mesh identity of a
// body (and its bounds), and a spectator's own body following the host's poses.

#include <string>

#include "tests/native/support/adapter_world.hpp"
#include "native/game/game_calls.hpp"
#include "native/game/mesh_identity.hpp"
#include "sim/characters/character.hpp"
#include "sim/image/object_names.hpp"

namespace adapter_test {
namespace {

// Checks the mesh identity the adapter computes for a clan member's body, and how a spectator's
// own body is moved by pose records. The identity tests compare the adapter's result with a hash
// computed here from the same path, through one cache that lives as long as the test. The
// spectator test restarts the session in spectator mode, puts records into the shared state and
// runs frames to let them act.
class AdapterBodyTest : public AdapterWorld {
protected:
    // The actor is looked up on each call, so after a body is replaced the member's current one is
    // used.
    std::uint64_t identity_of(std::uint32_t id) {
        return native::mesh_identity(native::GameCalls(native::GameImage{image_.base(), image_.size()}), cache_,
                                     actor(id));
    }
    // The terminator is part of the hashed bytes: a path of 2 characters is hashed as 3 units, 6
    // bytes.
    static std::uint64_t expected(std::u16string path) {
        path.push_back(u'\0');
        return native::fnv1a64(path.data(), path.size() * sizeof(char16_t));
    }

    native::MeshIdentityCache cache_;
};

TEST_F(AdapterBodyTest, MeshIdentityHashesTheAssetPathWithItsTerminator) {
    const std::uint64_t identity = identity_of(kRemote);
    EXPECT_EQ(identity, expected(sim::member_mesh_path("Bodvar")));
    EXPECT_NE(identity, identity_of(kElder));
    EXPECT_EQ(sim::live_engine_strings(), 0u) << "the path name's string was freed";
}

TEST_F(AdapterBodyTest, MeshIdentityOfABodyReplacedByTheGameIsTheSame) {
    const std::uint64_t identity = identity_of(kRemote);
    clan_world().replace_body(kRemote);
    EXPECT_EQ(identity_of(kRemote), identity);
}

TEST_F(AdapterBodyTest, MeshPathNamesOutsideTwoTo2047CharactersHaveNoIdentity) {
    const struct {
        std::size_t length;
        bool identified;
    } cases[] = {{1, false}, {2, true}, {2047, true}, {2048, false}};
    for (const auto& c : cases) {
        // The same body gets a new path in each round; a cached identity from the round before
        // could otherwise hide the change.
        cache_.clear();
        const std::u16string path(c.length, u'a');
        sim::set_path_name(member(kRemote).body.mesh_asset, path);
        const std::uint64_t identity = identity_of(kRemote);
        // Zero means no identity.
        EXPECT_EQ(identity, c.identified ? expected(path) : 0u) << c.length;
    }
    EXPECT_EQ(sim::live_engine_strings(), 0u);
}

TEST_F(AdapterBodyTest, SpectatorsOwnBodyFollowsTheHostsPoses) {
    // Replaces the session that SetUp started with a spectating one.
    start(kPlayed, true);
    frames_until("active");
    ASSERT_EQ(status(), "active\nlocal_member=11\nspectating=1\nsent=0\nposition=0,0,100\nhost_pose_sequence=0"
                        "\nhost_bone_updates=0\nbone_faults=0");
    // Both records name the same member; only player 1's may move it, so x must become 500 and not
    // 900.
    records({pose(1, 7, kPlayed, 500, 0, 100), pose(2, 9, kPlayed, 900, 0, 100)});
    g_now += 60 * kMs;
    frame(0);
    frame(17);
    EXPECT_FLOAT_EQ(location(kPlayed).x, 500.0f) << "the first host pose snaps; other players' poses do not count";
    EXPECT_EQ(field("host_pose_sequence"), "7");
    EXPECT_EQ(leases(), 0u) << "no leases on the own body";
    records({pose(1, 8, kPlayed, 600, 0, 100)});
    frames(10, 20);
    EXPECT_FLOAT_EQ(location(kPlayed).x, 600.0f);
    // 160 frames of 20 ms are 3.2 s without a new record.
    frames(160, 20);  // host silent for over 3 s: the body is left alone
    // If the last pose were still applied, the next frame would pull the body back towards 600.
    sim::place_actor(actor(kPlayed), sim::Vec3{0, 0, 100});
    frame();
    EXPECT_FLOAT_EQ(location(kPlayed).x, 0.0f);
}

}  // namespace
}  // namespace adapter_test
