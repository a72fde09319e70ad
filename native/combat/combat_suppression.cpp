/*
 * Decides on a client whether a fight call of the game is to be suppressed. Each check resolves
 * the two sides through the scope's game and counts a suppression only when one is an animal and
 * the other a member; a zero reference on the way means no suppression. The start and engage
 * checks stand back while replica_starting is set, whereas the confirm check looks at the client
 * role alone.
 */
#include "native/combat/combat_suppression.hpp"

#include "native/layout/game_layout_combat.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

bool suppressing(const CombatScope& scope) { return scope.client() && !scope.state.replica_starting; }

bool suppressed(CombatScope& scope) {
    scope.counters.combat_suppressed += 1;
    return true;
}

}  // namespace

bool suppress_combat_start(CombatScope& scope, std::uintptr_t combat_service, std::uintptr_t target) {
    if (!suppressing(scope) || combat_service == 0 || target == 0) return false;
    if (scope.game.member_of(target) == 0) return false;
    const std::uintptr_t owner = scope.game.resolve(combat_service + offsets::kComponentOwner);
    // suppressed stands last in the chain because it raises the counter; put earlier, it would
    // count calls that are let through.
    return owner != 0 && scope.game.is_animal(owner) && suppressed(scope);
}

std::optional<std::uint32_t> suppress_engage(CombatScope& scope, std::uintptr_t acting, std::uintptr_t holder) {
    if (!suppressing(scope) || acting == 0 || holder == 0) return std::nullopt;
    const std::uintptr_t link = scope.game.resolve(holder + offsets::kEngageTargetLink);
    // The target is two references away, and a zero link must not be used as a base address.
    const std::uintptr_t target = link != 0 ? scope.game.resolve(link + offsets::kEngageLinkTarget) : 0;
    if (target == 0 || !scope.game.is_animal(target)) return std::nullopt;
    const std::uintptr_t character = scope.game.resolve(acting + offsets::kComponentOwner);
    const std::uint32_t member = character != 0 ? scope.game.member_of(character) : 0;
    if (member == 0) return std::nullopt;
    suppressed(scope);
    return member;
}

bool suppress_combat_confirm(CombatScope& scope, std::uintptr_t combat_service) {
    if (!scope.client() || combat_service == 0) return false;
    const std::uintptr_t defender = scope.game.resolve(combat_service + offsets::kCombatDefender);
    const std::uintptr_t attacker = scope.game.resolve(combat_service + offsets::kCombatAttacker);
    if (defender == 0 || attacker == 0 || scope.game.member_of(defender) == 0) return false;
    return scope.game.is_animal(attacker) && suppressed(scope);
}

}  // namespace tirramund::native
