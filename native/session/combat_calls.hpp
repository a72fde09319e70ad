#pragma once
// Combat replication's view of the running session's game: members and puppets from the session,
// animals by their class chain, services from the service container, the health setter, wounds,
// the finishing and combat start functions, all through guarded reads and calls.

#include <cstdint>
#include <string>
#include <string_view>

#include "native/session/adapter_session.hpp"
#include "native/combat/combat_game.hpp"

namespace tirramund::native {

// The short name of a class object: its path name after the last '.'; empty when unreadable.
std::string class_short_name(const GameCalls& game, std::uintptr_t class_object);

class GameCombat final : public CombatGame {
public:
    explicit GameCombat(const AdapterSession& session) : session_(session) {}

    std::uintptr_t resolve(std::uintptr_t reference_address) const override;
    std::uint32_t member_of(std::uintptr_t actor) const override;
    bool is_animal(std::uintptr_t actor) const override;
    std::string path_name(std::uintptr_t object) const override;
    std::uintptr_t member_character(std::uint32_t member) const override;
    std::uintptr_t service(std::uintptr_t actor, std::string_view class_name) const override;
    std::uintptr_t find_animal(std::string_view path) const override;
    bool read_health(std::uintptr_t health_service, float& health) const override;
    bool set_health(std::uintptr_t health_service, float health) const override;
    bool request_wound(std::uintptr_t character, std::uint32_t value) const override;
    bool finish_combat(std::uintptr_t combat_service, std::uint8_t outcome) const override;
    bool start_combat(std::uintptr_t combat_service, std::uintptr_t character) const override;
    bool read_placement(std::uintptr_t actor, Placement& placement) const override;
    bool place(std::uintptr_t actor, const Placement& placement) const override;

private:
    const AdapterSession& session_;
};

}  // namespace tirramund::native
