#include "sim/world/meteors.hpp"

#include <atomic>

#include "sim/engine/meteor.hpp"
#include "sim/engine/objects.hpp"
#include "sim/image/object_names.hpp"

namespace tirramund::sim {
namespace {

std::atomic<std::uintptr_t> g_meteor_class{0};
std::atomic<std::uint32_t> g_setter_calls{0};

std::uintptr_t TIRRAMUND_GAME_ABI meteor_static_class() { return g_meteor_class.load(); }

void TIRRAMUND_GAME_ABI set_meteor_state(std::uintptr_t actor, std::uint8_t state) {
    g_setter_calls.fetch_add(1);
    put(actor + engine::meteor::kState, state);
}

std::uintptr_t create_class(ObjectArena& objects, std::uintptr_t super_class) {
    const std::uintptr_t klass = objects.create("Class", kClassObjectBytes);
    put(klass + engine::class_object::kSuperClass, super_class);
    return klass;
}

}  // namespace

Meteors::Meteors(ObjectArena& objects, WorldLevels& levels, const std::vector<MeteorSetup>& setups)
    : meteor_class_(create_class(objects, create_class(objects, 0))) {
    const std::uintptr_t derived = create_class(objects, meteor_class_);
    for (const MeteorSetup& setup : setups) {
        const std::uintptr_t actor = objects.create("MeteorSite", kMeteorActorSize);
        put(actor + engine::object::kClass, setup.derived ? derived : meteor_class_);
        put(actor + engine::meteor::kState, setup.state);
        set_path_name(actor, setup.path);
        levels.add_actor(setup.level, actor);
        actors_.push_back(actor);
    }
    g_meteor_class.store(meteor_class_);
}

std::uint8_t Meteors::state(std::size_t index) const { return get<std::uint8_t>(actor(index) + engine::meteor::kState); }

void Meteors::change_state(std::size_t index, std::uint8_t state) {
    put(actor(index) + engine::meteor::kState, state);
}

std::uint32_t Meteors::setter_calls() const { return g_setter_calls.load(); }

void install_meteor_functions(GameImage& image) {
    image.set_body<GameFunctionId::meteor_static_class>(&meteor_static_class);
    image.set_body<GameFunctionId::meteor_state_setter>(&set_meteor_state);
}

}  // namespace tirramund::sim
