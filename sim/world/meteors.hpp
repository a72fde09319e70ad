#pragma once
// Meteor sites of the stand-in world: actors of the meteor class or of a class derived from it
// (linked by the class chain, engine::class_object::kSuperClass), spread over the world's levels, each
// with its state byte and path name. The game's static class getter gives the meteor class; its state
// setter sets an actor's state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/image/game_image.hpp"
#include "sim/world/levels.hpp"
#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kMeteorActorSize = 1024;
inline constexpr std::size_t kClassObjectBytes = 256;

struct MeteorSetup {
    std::u16string path;     // its path name (any text, so a scenario can give a non-ASCII one)
    std::uint8_t state = 0;  // engine::meteor::kState
    bool derived = false;    // of the derived meteor class
    std::size_t level = 0;
};

class Meteors {
public:
    Meteors(ObjectArena& objects, WorldLevels& levels, const std::vector<MeteorSetup>& setups);

    std::uintptr_t meteor_class() const { return meteor_class_; }
    std::size_t count() const { return actors_.size(); }
    std::uintptr_t actor(std::size_t index) const { return actors_.at(index); }
    std::uint8_t state(std::size_t index) const;
    // The world changes a site's state by itself (a meteor falls, a site burns out).
    void change_state(std::size_t index, std::uint8_t state);
    // State setter calls the game answered.
    std::uint32_t setter_calls() const;

private:
    std::uintptr_t meteor_class_;
    std::vector<std::uintptr_t> actors_;
};

// Installs the static class getter and the state setter. The getter answers the meteor class of the
// last Meteors made in the process (one stand-in game per process).
void install_meteor_functions(GameImage& image);

}  // namespace tirramund::sim
