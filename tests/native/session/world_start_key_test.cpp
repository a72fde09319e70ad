// The world's time when the adapter attaches (read from the stand-in's world at the first tick)
// decides which objects of the persistent level count as spawned by this game.

#include <gtest/gtest.h>

#include <string>

#include "tests/native/support/adapter_world.hpp"
#include "native/session/presentation_objects.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/world.hpp"
#include "sim/image/object_names.hpp"

namespace adapter_test {
namespace {

class WorldStartKeyTest : public AdapterWorld {};

TEST_F(WorldStartKeyTest, OnlyObjectsCreatedAfterTheAdapterAttachedGetSpawnedKeys) {
    // The world has run 100 s when the adapter first ticks it.
    sim::put(world_.address() + sim::engine::world::kTimeSeconds, 100.0f);
    frame();
    const auto object_created_at = [&](float seconds, const char16_t* name) {
        const std::uintptr_t object = objects_.create("BP_Stick_C", 512);
        sim::put(object + sim::engine::actor::kCreationTime, seconds);
        sim::set_path_name(object, std::u16string(u"/Game/Maps/Island.Island:PersistentLevel.") + name);
        return object;
    };
    const std::uintptr_t placed = object_created_at(50.0f, u"BP_Stick_C_1");
    const std::uintptr_t spawned = object_created_at(101.0f, u"BP_Stick_C_2");
    EXPECT_EQ(native::world_object_key(session(), placed).front(), 'p');
    EXPECT_EQ(native::world_object_key(session(), spawned).front(), 'n');
}

}  // namespace
}  // namespace adapter_test
