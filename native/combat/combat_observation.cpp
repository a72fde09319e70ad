/*
 * Watches fights and damage in the game and, on the host, turns them into combat events for the
 * presentation channel; a client only counts the fights it sees start. observe_combat_phase
 * reports a fight's phases through publish_combat_event, which also remembers certain outcomes per
 * member as contexts. Damage takes two steps: observe_damage notes the old health and whom the
 * damage belongs to, and damage_applied compares that with the health afterwards. The contexts
 * join the two paths, since damage that follows a fight's outcome is traced to its animal through
 * them.
 */
#include "native/combat/combat_observation.hpp"

#include <sstream>
#include <stdexcept>
#include <string_view>

#include "native/layout/game_layout_combat.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
using exchange::PresentationEvent;
using exchange::PresentationKind;

PresentationEvent combat_presentation(const exchange::CombatEvent& combat) {
    PresentationEvent event;
    event.kind = PresentationKind::combat_event;
    event.combat = combat;
    return event;
}

// The field rules of a combat event: its encoding's (sequence and member are the channel's to
// give), and no result or outcome in a start or a health change.
bool passes_field_rules(const exchange::CombatEvent& combat) {
    const bool carries_outcome = combat.phase == combat_phase::kOutcome || combat.phase == combat_phase::kEnd;
    // For example, a start event with outcome 5 is refused here, before the encoder sees it.
    if (!carries_outcome && (combat.result != 0 || combat.outcome != 0)) return false;
    PresentationEvent event = combat_presentation(combat);
    event.sequence = 1;
    event.member = 1;
    // An empty encoding is the encoder's refusal. The encoding is used only as a test and then
    // dropped.
    return !exchange::encode_presentation_event(event).empty();
}

// Throws where most reads here give up quietly, so callers of observe_combat_phase must expect
// std::runtime_error once both fighters have resolved.
std::uint8_t read_byte(std::uintptr_t object, std::size_t offset) {
    std::uint8_t value = 0;
    if (!platform::guarded_read_value(object + offset, value)) throw std::runtime_error("combat state unreadable");
    return value;
}

}  // namespace

// Takes the event by value because a start gets the animal's placement filled in. The field rules
// are checked before the interval, so a refused event does not use up the time slot of a valid
// one.
void publish_combat_event(CombatScope& scope, std::uintptr_t animal, exchange::CombatEvent event) {
    if (event.target == 0 || animal == 0 || !scope.game.is_animal(animal)) return;
    if (event.phase == combat_phase::kStart && !scope.game.read_placement(animal, event.placement)) return;
    if (!passes_field_rules(event)) return;
    // Repeats of the same member and phase inside the interval are dropped, while a start and an
    // end for one member have separate keys and do not hold each other back. Member health is
    // exempt, since each change carries a new value.
    if (event.phase != combat_phase::kMemberHealth) {
        const auto key = std::make_pair(event.target, event.phase);
        const auto last = scope.state.last_published_ns.find(key);
        if (last != scope.state.last_published_ns.end() && scope.now_ns - last->second < kCombatEventIntervalNs) {
            return;
        }
        scope.state.last_published_ns[key] = scope.now_ns;
    }
    // Remembers which animal caused this outcome. observe_damage needs it for later damage that is
    // not a blow, and a newer outcome for the member replaces the older one.
    if (event.phase == combat_phase::kOutcome && event.outcome >= combat_outcome::kMemberDied &&
        event.outcome <= combat_outcome::kContextLast) {
        scope.state.contexts[event.target] = CombatContext{event.animal, event.outcome};
    }
    scope.outlet.publish(combat_presentation(event));
}

// Both fighters must resolve and differ, or the phase is ignored. Phases above 2 reach at most the
// laboratory log and are not published.
void observe_combat_phase(CombatScope& scope, std::uintptr_t combat_service, std::uint8_t phase) {
    if (!scope.observing() || combat_service == 0) return;
    const std::uintptr_t attacker = scope.game.resolve(combat_service + offsets::kCombatAttacker);
    const std::uintptr_t defender = scope.game.resolve(combat_service + offsets::kCombatDefender);
    if (attacker == 0 || defender == 0 || attacker == defender) return;
    const std::uint8_t result = read_byte(combat_service, offsets::kCombatResult);
    const std::uint8_t outcome = read_byte(combat_service, offsets::kCombatOutcome);
    const std::string attacker_path = scope.game.path_name(attacker);
    if (scope.laboratory) {
        std::ostringstream line;
        line << "phase=" << unsigned{phase} << " result=" << unsigned{result} << " outcome=" << unsigned{outcome}
             << " attacker=" << attacker_path << " defender=" << scope.game.path_name(defender);
        combat_line(scope, line.str());
    }
    if (scope.host() && phase <= 2) {
        exchange::CombatEvent event;
        event.target = scope.game.member_of(defender);
        // The game's phase 2 becomes the event's end phase; 0 and 1 pass through unchanged.
        event.phase = phase == 2 ? combat_phase::kEnd : phase;
        // A fight's start carries no result: the service may still hold the last fight's bytes.
        if (event.phase != combat_phase::kStart) {
            event.result = result;
            event.outcome = outcome;
        }
        event.health = exchange::kCombatNoHealth;
        // Taken from the attacker whatever it is; publish_combat_event drops the event when the
        // attacker is no animal or the defender is no clan member.
        event.animal = attacker_path;
        publish_combat_event(scope, attacker, std::move(event));
    } else if (scope.client() && phase == 0 && scope.game.is_animal(attacker) && scope.game.member_of(defender) != 0) {
        scope.counters.combat_started += 1;
    }
}

// Must run before the game applies the damage, because the health read here is the old value
// damage_applied compares with. A result whose member is 0 belongs to no replicated fight; it is
// still returned so that the laboratory log can show it.
std::optional<DamageObservation> observe_damage(CombatScope& scope, std::uintptr_t damaged_component,
                                                std::uintptr_t damage_event) {
    if (!scope.observing() || damaged_component == 0 || damage_event == 0) return std::nullopt;
    DamageObservation damage;
    if (!platform::guarded_read_value(damage_event + offsets::kDamageType, damage.type) ||
        !platform::guarded_read_value(damage_event + offsets::kDamageSource, damage.source)) {
        return std::nullopt;
    }
    using namespace damage_source;
    if (damage.source != kBlow && damage.source != kAfterSecondFinish && damage.source != kAfterFirstFinish &&
        damage.source != kAfterWound) {
        return std::nullopt;
    }
    damage.health_service = scope.game.resolve(damaged_component + offsets::kDamagedHealthService);
    if (damage.health_service == 0 || !scope.game.read_health(damage.health_service, damage.old_health)) {
        return std::nullopt;
    }
    damage.source_actor = scope.game.resolve(damage_event + offsets::kDamageSourceActor);
    const std::uintptr_t damaged = scope.game.resolve(damaged_component + offsets::kComponentOwner);
    const std::uint32_t victim = damaged != 0 ? scope.game.member_of(damaged) : 0;
    // A blow names its source, so both directions can be told apart. An animal hitting a member
    // reports the member's health. A member hitting an animal reports the animal's health, with
    // the attacking member as the event's target. Blows between two members or two animals leave
    // member at 0.
    if (damage.source == kBlow) {
        if (victim != 0 && damage.source_actor != 0 && scope.game.is_animal(damage.source_actor)) {
            damage.member = victim;
            damage.animal = scope.game.path_name(damage.source_actor);
            damage.phase = combat_phase::kMemberHealth;
        } else if (victim == 0 && damaged != 0 && damage.source_actor != 0 && scope.game.is_animal(damaged)) {
            const std::uint32_t attacker = scope.game.member_of(damage.source_actor);
            if (attacker != 0) {
                damage.member = attacker;
                damage.animal = scope.game.path_name(damaged);
                damage.phase = combat_phase::kAnimalHealth;
            }
        }
    } else if (victim != 0) {
        // For the other sources the animal comes from the context stored at the fight's outcome,
        // not from the damage event.
        const auto context = scope.state.contexts.find(victim);
        if (context != scope.state.contexts.end()) {
            const std::uint8_t outcome = context->second.outcome;
            // The damage source must match the remembered outcome. Damage of the kind that follows
            // a wound is not credited to a context that holds a finishing outcome.
            const bool follows = (damage.source == kAfterSecondFinish && outcome == combat_outcome::kFinishSecond) ||
                                 (damage.source == kAfterFirstFinish && outcome == combat_outcome::kFinishFirst) ||
                                 (damage.source == kAfterWound && (outcome == combat_outcome::kHeavyWound ||
                                                                   outcome == combat_outcome::kLightWound));
            if (follows) {
                damage.member = victim;
                damage.animal = context->second.animal;
                damage.phase = combat_phase::kMemberHealth;
            }
        }
    }
    return damage;
}

void damage_applied(CombatScope& scope, const DamageObservation& damage) {
    // Starts as the old health, which the log line falls back on if the read leaves it untouched.
    float new_health = damage.old_health;
    const bool readable = scope.game.read_health(damage.health_service, new_health);
    if (scope.laboratory) {
        std::ostringstream line;
        line << "damage type=" << unsigned{damage.type} << " source=" << unsigned{damage.source}
             << " old=" << combat_health_text(damage.old_health) << " new=" << combat_health_text(new_health)
             << " attacker=" << (damage.source_actor != 0 ? scope.game.path_name(damage.source_actor) : "");
        combat_line(scope, line.str());
    }
    // Damage that changed nothing is not sent, nor is a health that could not be read, since the
    // receivers would take the number as fact.
    if (!scope.host() || damage.member == 0 || !readable || new_health == damage.old_health) return;
    exchange::CombatEvent event;
    event.target = damage.member;
    // A member going from 20 to -5 is sent as 0, which the check below then treats as a death.
    event.phase = damage.phase;
    // Health below zero is a death all the same; the event's health field cannot carry it.
    event.health = new_health < 0 ? 0.0f : new_health;
    event.animal = damage.animal;
    // Every health change goes out: one held back would leave that health stale in the other games
    // (and, keyed by the member, would hide another animal the member hit in the same moment).
    if (event.target != 0 && passes_field_rules(event)) scope.outlet.publish(combat_presentation(event));
    // A dead member's context is finished; kept, it could tie later damage to the old animal.
    if (event.phase == combat_phase::kMemberHealth && event.health <= 0) scope.state.contexts.erase(damage.member);
}

}  // namespace tirramund::native
