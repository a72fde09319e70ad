#pragma once
// On a client the game's own fights between animals and members are suppressed: the host's combat
// events start and end them instead (combat_replica.hpp). Each check counts combat_suppressed when
// it answers for the game; the first three let the replica's own combat start through.

#include <cstdint>
#include <optional>

#include "native/combat/combat_scope.hpp"

namespace tirramund::native {

// Combat start and attack check: the service's owner is an animal and the target a member.
bool suppress_combat_start(CombatScope& scope, std::uintptr_t combat_service, std::uintptr_t target);
// Engage: the acting character is a member and the target (through the holder's two references)
// an animal. The member ID the detour answers with.
std::optional<std::uint32_t> suppress_engage(CombatScope& scope, std::uintptr_t acting, std::uintptr_t holder);
// Combat confirm: the service's defender is a member and its attacker an animal.
bool suppress_combat_confirm(CombatScope& scope, std::uintptr_t combat_service);

}  // namespace tirramund::native
