#pragma once
// The meteor step's view of the game: the meteor class from the game's static class getter (once the
// state setter proved its code identity), actors' path names and the state setter.

#include <cstdint>
#include <string>

#include "native/game/game_calls.hpp"
#include "native/world/meteor_step.hpp"

namespace tirramund::native {

class GameMeteors final : public MeteorGame {
public:
    explicit GameMeteors(const GameCalls& game) : game_(game) {}

    std::uintptr_t meteor_class() const override;
    std::u16string path_name(std::uintptr_t actor) const override;
    bool set_state(std::uintptr_t actor, std::uint8_t state) const override;

private:
    const GameCalls& game_;
};

}  // namespace tirramund::native
