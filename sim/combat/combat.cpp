/*
 * Runs the fights between animals and clan characters on game objects laid out in raw memory. Each
 * equipped character carries a container with four services, for wounds, health, combat and
 * received damage, and the installed function bodies read and write those. An animal in reach of a
 * member starts a fight through the image, and Wildlife::frame then steps it through a blow, an
 * outcome and its end. Steps go through image calls, so whatever sits in a function slot takes
 * part in them. The bodies receive bare addresses and find the Wildlife object through one global
 * pointer, while thread-local flags carry facts between a caller and the body it reaches.
 */
#include "sim/combat/combat.hpp"

#include <algorithm>
#include <atomic>

#include "sim/engine/actors.hpp"
#include "sim/engine/clan.hpp"
#include "sim/engine/combat.hpp"
#include "sim/engine/events.hpp"
#include "sim/engine/objects.hpp"
#include "sim/engine/signatures.hpp"
#include "sim/image/object_names.hpp"
#include "sim/players/switch_character_event.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {

// Stand-in fields, above every offset the module reads.
constexpr std::size_t kServiceSize = 2048;     // services are components (result, outcome at 2001, 2002)
constexpr std::size_t kContainerSize = 1100;
// wound_request_body reads this to get from the event's container back to the character.
constexpr std::size_t kContainerOwner = 1032;  // pointer: its character
constexpr std::size_t kServicePhase = 1900;    // u8: the phase the combat service last entered
constexpr std::size_t kWoundTotal = 1904;      // u32 (wounds service): wound values requested
constexpr std::size_t kDamageEventSize = 128;
constexpr std::size_t kDamageAmount = 64;      // f32 (damage event)
constexpr std::size_t kEngageObjectSize = 1024;
constexpr std::size_t kWoundEventSize = 128;
constexpr std::size_t kWoundRecordSize = 16;
constexpr std::uint8_t kBlowSource = 1;
// This and the two sources below go into a damage event's source byte. They are a different set of
// numbers from the fight outcomes, so sharing the value 6 with kAnimalDies has no meaning.
constexpr std::uint8_t kAfterSecondFinish = 6;
constexpr std::uint8_t kAfterFirstFinish = 7;
constexpr std::uint8_t kAfterWound = 8;
constexpr std::uint8_t kAnimalDies = 6;  // the outcome that kills the animal

// Points to the Wildlife built last; null means that the bodies which need one do without the
// fight part of their work.
std::atomic<Wildlife*> g_wildlife{nullptr};
// Set while an animal starts its own fight, so the start function knows whose fight it is; set by
// the engage function when the member's counter-blow may land.
thread_local bool g_own_attack = false;
// step_fight clears this right before its call and reads it right after. If engage_body is not
// reached, the flag stays false and no counter-blow lands.
thread_local bool g_engaged = false;

std::uintptr_t owner_of(std::uintptr_t component) {
    return resolve_weak_reference(component + engine::service::kOwner);
}

// Sets the dead flag once health is down to 0. It does not clear the flag, so giving a dead
// character health again does not revive it.
void mark_dead_if_gone(std::uintptr_t health_service) {
    if (get<float>(health_service + engine::health_service::kHealth) > 0) return;
    const std::uintptr_t actor = owner_of(health_service);
    const auto container = actor != 0 ? get<std::uintptr_t>(actor + engine::character::kServices) : 0;
    if (container != 0) put<std::uint8_t>(container + engine::service_container::kDead, 1);
}

std::uintptr_t create_class(ObjectArena& objects, const std::u16string& path, std::uintptr_t super_class) {
    const std::uintptr_t klass = objects.create("Class", kClassObjectSize);
    put(klass + engine::class_object::kSuperClass, super_class);
    set_path_name(klass, path);
    return klass;
}

std::uintptr_t create_service(ObjectArena& objects, std::uintptr_t klass, std::uintptr_t actor) {
    const std::uintptr_t service = objects.create("ActorComponent", kServiceSize);
    put(service + engine::object::kClass, klass);
    put_weak_reference(service + engine::service::kOwner, actor);
    return service;
}

}  // namespace

// What the game functions reach of the world's fights.
struct WildlifeAccess {
    static Wildlife* current() { return g_wildlife.load(); }

    static void start(Wildlife& w, std::uintptr_t service, std::uintptr_t target) {
        // The fight is identified by the animal that owns the service. An index equal to the
        // animal count means no match, so a start on a member's own service creates no fight.
        const std::uintptr_t animal = owner_of(service);
        std::size_t index = w.animals_.size();
        for (std::size_t i = 0; i < w.animals_.size(); ++i) {
            if (w.animals_[i].body.actor == animal) index = i;
        }
        if (index == w.animals_.size()) return;
        // Both sides' combat services name the fight.
        for (const std::uintptr_t side : {service, equipment_of(target).combat}) {
            if (side == 0) continue;
            put_weak_reference(side + engine::combat_service::kAttacker, animal);
            put_weak_reference(side + engine::combat_service::kDefender, target);
            // Cleared so that the result and outcome of an earlier fight are not taken for this
            // one's.
            put<std::uint8_t>(side + engine::combat_service::kResult, 0);
            put<std::uint8_t>(side + engine::combat_service::kOutcome, 0);
        }
        // A second start on the same service replaces the running fight, which keeps each service
        // to one fight at a time.
        std::erase_if(w.fights_, [&](const auto& f) { return f->service == service; });
        // The fight begins at stage 0 with no time elapsed and no lethal outcome queued. It has
        // its own allocation, so a reference held by step_fight survives when the list grows.
        // g_own_attack is copied now because attack() resets it as soon as the call returns.
        w.fights_.push_back(std::make_unique<Wildlife::Fight>(Wildlife::Fight{index, service, target, g_own_attack, 0, 0, false}));
        w.fights_started_ += 1;
        w.image_.call<GameFunctionId::combat_encounter_step>(service, std::uint8_t{0});
    }

    // The requested wound becomes the character's current one, its kind the request's value.
    static void record_wound(Wildlife& w, std::uintptr_t wounds_service, std::uint32_t value) {
        // Each request makes a new record and points the service at it, so the current record
        // shows the latest wound only. The sum is kept apart, in kWoundTotal.
        const std::uintptr_t record = w.objects_.create("WoundRecord", kWoundRecordSize);
        put(record + engine::wound_record::kKind, static_cast<std::uint8_t>(value));
        put(wounds_service + engine::wounds_service::kCurrentRecord, record);
    }

    // A finishing function ends the fight the service takes part in, then the game's damage follows.
    static void finish(Wildlife& w, std::uintptr_t service, std::uint8_t source, float damage) {
        const std::uintptr_t character = owner_of(service);
        std::uintptr_t animal = 0;
        for (auto& fight : w.fights_) {
            // The service may be the animal's own or belong to the member it fights, so both sides
            // are compared.
            if (fight->service == service || fight->target == character) {
                animal = w.animals_.at(fight->animal).body.actor;
                // When outcome_step made the call, it sets the stage back to 2 afterwards. On a
                // call from elsewhere the 3 stands, and frame() removes the fight without waiting
                // for kEndAt.
                fight->stage = 3;
            }
        }
        // The damage falls on the owner of the service, even when no fight matched; the source
        // actor is then 0.
        apply_damage(w, character, kFinishDamage, source, animal, damage);
    }

    // Builds a damage event and sends it through the image to the character's receiver.
    // damage_body uses the amount alone; type, source and source actor are there for whoever else
    // reads the event. A character without a receiver takes no damage.
    static void apply_damage(Wildlife& w, std::uintptr_t character, std::uint8_t type, std::uint8_t source,
                             std::uintptr_t source_actor, float amount) {
        const CombatEquipment equipment = equipment_of(character);
        if (equipment.damage_receiver == 0) return;
        const std::uintptr_t event = w.objects_.create("DamageEvent", kDamageEventSize);
        put<std::uint8_t>(event + engine::damage_event::kType, type);
        put<std::uint8_t>(event + engine::damage_event::kSource, source);
        put_weak_reference(event + engine::damage_event::kSourceActor, source_actor);
        put(event + kDamageAmount, amount);
        w.image_.call<GameFunctionId::combat_damage>(equipment.damage_receiver, event);
    }
};

namespace {

std::uint64_t TIRRAMUND_GAME_ABI phase_body(std::uintptr_t service, std::uint8_t phase) {
    put(service + kServicePhase, phase);
    return phase;
}

void TIRRAMUND_GAME_ABI set_health_body(std::uintptr_t health_service, float value) {
    // std::max with 0 first turns a negative value, and also NaN, into 0. There is no upper limit.
    put(health_service + engine::health_service::kHealth, std::max(0.0f, value));
    mark_dead_if_gone(health_service);
}

// The receiver holds no health itself and follows its weak reference to the health service. With
// 50 health, an amount of 20 leaves 30; a further 40 gives 0 rather than -10 and marks the
// character dead.
void TIRRAMUND_GAME_ABI damage_body(std::uintptr_t component, std::uintptr_t event) {
    const std::uintptr_t health = resolve_weak_reference(component + engine::damaged_component::kHealthService);
    if (health == 0) return;
    const float now = get<float>(health + engine::health_service::kHealth);
    put(health + engine::health_service::kHealth, std::max(0.0f, now - get<float>(event + kDamageAmount)));
    mark_dead_if_gone(health);
}

// Returns 1 whether or not a fight was created, so the result does not tell the caller that one is
// running.
std::uint8_t TIRRAMUND_GAME_ABI combat_start_body(std::uintptr_t service, std::uintptr_t target, std::uint8_t) {
    if (Wildlife* w = WildlifeAccess::current()) WildlifeAccess::start(*w, service, target);
    return 1;
}

bool TIRRAMUND_GAME_ABI attack_check_body(std::uintptr_t service, std::uintptr_t target, std::uint8_t) {
    // The null test is needed on its own, because character_dead(0) is false and would let a
    // missing target pass.
    return target != 0 && !character_dead(target) && !character_dead(owner_of(service));
}

std::uint64_t TIRRAMUND_GAME_ABI engage_body(std::uintptr_t acting, std::uintptr_t) {
    g_engaged = true;
    const std::uintptr_t character = owner_of(acting);
    return character != 0 ? get<std::uint32_t>(character + engine::character::kMemberId) : 0;
}

// A nonzero answer lets Wildlife::attack go on; a body in this slot that returns 0 stops the
// attack before a fight exists.
std::uint8_t TIRRAMUND_GAME_ABI combat_confirm_body(std::uintptr_t, std::uint8_t) { return 1; }

// Finds the character from the event alone: the event's outer object is the service container, and
// the container names its owner. The event must therefore be constructed with the container as
// outer, as outcome_step does.
void TIRRAMUND_GAME_ABI wound_request_body(std::uintptr_t event) {
    const auto container = get<std::uintptr_t>(event + engine::object::kOuter);
    if (container == 0) return;
    const auto character = get<std::uintptr_t>(container + kContainerOwner);
    const auto value = get<std::uint32_t>(event + engine::wound_request_event::kValue);
    const CombatEquipment equipment = equipment_of(character);
    if (equipment.wounds == 0) return;
    // Adds up values, not requests: a request of 2 followed by one of 1 gives a total of 3, while
    // the current record then has kind 1.
    put(equipment.wounds + kWoundTotal, get<std::uint32_t>(equipment.wounds + kWoundTotal) + value);
    if (Wildlife* w = WildlifeAccess::current()) {
        WildlifeAccess::record_wound(*w, equipment.wounds, value);
        WildlifeAccess::apply_damage(*w, character, kBleedingDamage, kAfterWound, 0,
                                     kWoundDamagePerValue * static_cast<float>(value));
    }
}

void TIRRAMUND_GAME_ABI finish_first_body(std::uintptr_t service, std::uint8_t) {
    if (Wildlife* w = WildlifeAccess::current()) WildlifeAccess::finish(*w, service, kAfterFirstFinish, kFirstFinishDamage);
}

void TIRRAMUND_GAME_ABI finish_second_body(std::uintptr_t service, std::uint8_t) {
    if (Wildlife* w = WildlifeAccess::current()) {
        WildlifeAccess::finish(*w, service, kAfterSecondFinish, kSecondFinishDamage);
    }
}

// The outsider joins the clan; joining changes its third identity byte.
void TIRRAMUND_GAME_ABI recruitment_body(std::uintptr_t process) {
    put(process + engine::member_process::kStatus, engine::member_process::kClanMember);
    // Raises the byte by one on each call, so 8 becomes 9; the cast wraps 255 to 0.
    put<std::uint8_t>(process + engine::member_process::kThirdByte,
                      static_cast<std::uint8_t>(get<std::uint8_t>(process + engine::member_process::kThirdByte) + 1));
}

}  // namespace

Wildlife::Wildlife(GameImage& image, ObjectArena& objects, WorldLevels& levels)
    : image_(image), objects_(objects), levels_(levels) {
    // Builds the class chain that objects are recognised by. Humans and animals share the
    // character class as ancestor, and the four service classes share the component class.
    const std::uintptr_t object_class = create_class(objects_, u"/Script/CoreUObject.Object", 0);
    const std::uintptr_t character_class = create_class(objects_, u"/Script/Tirramund.GameCharacter", object_class);
    human_class_ = create_class(objects_, u"/Game/Characters/BP_ClanCharacter.BP_ClanCharacter_C",
                                create_class(objects_, u"/Script/Tirramund.GCHumanCharacter", character_class));
    animal_class_ = create_class(objects_, u"/Script/Tirramund.GCAnimalCharacter", character_class);
    const std::uintptr_t component = create_class(objects_, u"/Script/Engine.ActorComponent", object_class);
    // The combat service is a blueprint subclass, as the game's are: found by its parent's name.
    combat_class_ = create_class(objects_, u"/Game/Combat/BP_CDSCombat.BP_CDSCombat_C",
                                 create_class(objects_, u"/Script/Tirramund.CDSCombat", component));
    health_class_ = create_class(objects_, u"/Script/Tirramund.CDSHealth", component);
    wounds_class_ = create_class(objects_, u"/Script/Tirramund.CDSWounds", component);
    receiver_class_ = create_class(objects_, u"/Script/Tirramund.CDSDamageReceiver", component);
    register_game_class(image_, objects_, engine::wound_request_event::kClassName, kWoundEventSize);
    // Published last, so a body that finds this object also finds its classes created.
    g_wildlife.store(this);
}

Wildlife::~Wildlife() {
    Wildlife* self = this;
    // Clears the pointer only if it still names this object, so destroying an older Wildlife
    // leaves a newer one in place.
    g_wildlife.compare_exchange_strong(self, nullptr);
}

namespace {

CombatEquipment equip(ObjectArena& objects, std::uintptr_t actor, std::uintptr_t combat_class,
                      std::uintptr_t health_class, std::uintptr_t wounds_class, std::uintptr_t receiver_class,
                      float health) {
    CombatEquipment e;
    e.container = objects.create("ServiceContainer", kContainerSize);
    put(e.container + kContainerOwner, actor);
    e.wounds = create_service(objects, wounds_class, actor);
    e.health = create_service(objects, health_class, actor);
    e.combat = create_service(objects, combat_class, actor);
    e.damage_receiver = create_service(objects, receiver_class, actor);
    put(e.health + engine::health_service::kHealth, health);
    put_weak_reference(e.damage_receiver + engine::damaged_component::kHealthService, e.health);
    const std::uintptr_t list = objects.allocate(4 * sizeof(std::uintptr_t));
    // The order wounds, health, combat, receiver is fixed: equipment_of reads the same list at
    // offsets 0, 8, 16 and 24. Change both together.
    const std::uintptr_t services[] = {e.wounds, e.health, e.combat, e.damage_receiver};
    for (std::size_t i = 0; i < 4; ++i) put(list + i * sizeof(std::uintptr_t), services[i]);
    put(e.container + engine::service_container::kServices, list);
    put<std::int32_t>(e.container + engine::service_container::kServiceCount, 4);
    // Attached after the list is filled, because equipment_of follows the list as soon as the
    // actor has a container.
    put(actor + engine::character::kServices, e.container);
    return e;
}

}  // namespace

CombatEquipment Wildlife::equip_member(std::uintptr_t actor) {
    put(actor + engine::object::kClass, human_class_);
    return equip(objects_, actor, combat_class_, health_class_, wounds_class_, receiver_class_, kMemberHealth);
}

// Returns the index that attack() and fighting() take. Animals are not removed from the list, even
// when dead, so an index keeps its meaning. The body gets member ID 0, which the clan world
// refuses for its members.
std::size_t Wildlife::add_animal(const AnimalSetup& setup) {
    Animal animal;
    animal.body = create_character(objects_, 0, setup.location, Rotator{}, 0, u"/Game/Animals/SK_Animal.SK_Animal");
    put(animal.body.actor + engine::object::kClass, animal_class_);
    set_path_name(animal.body.actor, setup.path);
    animal.equipment =
        equip(objects_, animal.body.actor, combat_class_, health_class_, wounds_class_, receiver_class_, setup.health);
    animal.outcome = setup.outcome;
    animal.wander_x = setup.wander_x;
    animal.wander_y = setup.wander_y;
    levels_.add_actor(0, animal.body.actor);
    animals_.push_back(animal);
    return animals_.size() - 1;
}

// Asks twice before starting: the check refuses a null or dead target and a dead animal, and the
// confirmation can refuse as well. Either refusal leaves no fight behind. An index out of range
// throws std::out_of_range.
void Wildlife::attack(std::size_t index, std::uintptr_t character) {
    const Animal& animal = animals_.at(index);
    const std::uintptr_t service = animal.equipment.combat;
    if (!image_.call<GameFunctionId::combat_query>(service, character, std::uint8_t{0})) return;
    if (image_.call<GameFunctionId::combat_encounter>(service, std::uint8_t{0}) == 0) return;
    // Raised for this one call, so start() marks the fight as the animal's own. Fights started by
    // another caller of the same function lack the mark and get neither blow nor timed outcome.
    g_own_attack = true;
    image_.call<GameFunctionId::combat_suppressible>(service, character, std::uint8_t{0});
    g_own_attack = false;
}

// Moves one fight forward by its elapsed time. Stage 0 is before the blow, 1 after it, 2 means
// that the outcome is written, and 3 that frame() may remove the fight. The tests are separate
// ifs, so one long step that passes kBlowAt, kOutcomeAt and kEndAt runs blow, outcome and end in a
// single call.
void Wildlife::step_fight(Fight& fight, float delta_seconds) {
    Animal& animal = animals_.at(fight.animal);
    const std::uintptr_t actor = animal.body.actor;
    fight.elapsed += delta_seconds;
    // Comes before the blow, and outcome_step leaves stage 2, so a queued lethal outcome replaces
    // both the blow and the animal's own outcome. It also works for fights that are not the
    // animal's own.
    if (fight.lethal && fight.stage < 2) outcome_step(fight, kLethalOutcome);
    if (fight.own && fight.stage == 0 && fight.elapsed >= kBlowAt) {
        fight.stage = 1;
        WildlifeAccess::apply_damage(*this, fight.target, kBiteDamage, kBlowSource, actor, kBlowDamage);
        // The member strikes back at the animal that engaged it.
        const CombatEquipment member = equipment_of(fight.target);
        // The holder leads to the animal in two steps, holder to link and link to target, both by
        // weak reference.
        const std::uintptr_t holder = objects_.create("EngageHolder", kEngageObjectSize);
        const std::uintptr_t link = objects_.create("EngageLink", kEngageObjectSize);
        put_weak_reference(holder + engine::engage_holder::kTargetLink, link);
        put_weak_reference(link + engine::engage_link::kTarget, actor);
        g_engaged = false;
        if (member.combat != 0) image_.call<GameFunctionId::combat_replicated>(member.combat, holder);
        if (g_engaged) {
            WildlifeAccess::apply_damage(*this, actor, kStrikeDamage, kBlowSource, fight.target, kCounterBlowDamage);
        }
    }
    if (fight.own && fight.stage == 1 && fight.elapsed >= kOutcomeAt) outcome_step(fight, animal.outcome);
    // A fight that came to an outcome ends in phase 2; one without (started from outside) just stops.
    if (fight.elapsed >= kEndAt) {
        if (fight.stage >= 2) image_.call<GameFunctionId::combat_encounter_step>(fight.service, std::uint8_t{2});
        fight.stage = 3;
    }
}

void Wildlife::outcome_step(Fight& fight, std::uint8_t outcome) {
    Animal& animal = animals_.at(fight.animal);
    const std::uintptr_t actor = animal.body.actor;
    const CombatEquipment member = equipment_of(fight.target);
    // Both sides get result and outcome before the phase 1 call below, so a reader of that call
    // already sees them. Any outcome other than kAnimalDies counts as the animal prevailing.
    for (const std::uintptr_t side : {fight.service, member.combat}) {
        if (side == 0) continue;
        put<std::uint8_t>(side + engine::combat_service::kResult,
                          outcome == kAnimalDies ? kMemberPrevailed : kAnimalPrevailed);
        put<std::uint8_t>(side + engine::combat_service::kOutcome, outcome);
    }
    image_.call<GameFunctionId::combat_encounter_step>(fight.service, std::uint8_t{1});
    switch (outcome) {
    case 1:
        // Sets health to 0 directly, with no damage event; set_health_body then marks the member
        // dead.
        image_.call<GameFunctionId::combat_set_health>(member.health, 0.0f);
        break;
    case 2:
    case 3: {
        const auto klass = image_.call<GameFunctionId::find_class>(engine::Object{0}, engine::kAnyPackage,
                                                                 engine::wound_request_event::kClassName, false);
        const auto event =
            image_.call<GameFunctionId::construct_object>(klass, member.container, std::uint64_t{0}, std::uint32_t{0},
                                                          std::uint32_t{0}, engine::Object{0}, false,
                                                          static_cast<void*>(nullptr), false);
        // Without an event there is no wound, but the fight still moves on to stage 2.
        if (event == 0) break;
        // Outcome 2 requests a wound of value 2, and outcome 3 one of value 1.
        put<std::uint32_t>(event + engine::wound_request_event::kValue, outcome == 2 ? 2 : 1);
        image_.call<GameFunctionId::wound_request>(event);
        break;
    }
    case 4:
        image_.call<GameFunctionId::finish_combat_first>(member.combat, std::uint8_t{0});
        break;
    case 5:
        image_.call<GameFunctionId::finish_combat_second>(member.combat, std::uint8_t{2});
        break;
    case kAnimalDies:
        // The amount is the animal's whole remaining health, so an animal with 35 left takes 35,
        // reaches 0 and is marked dead.
        WildlifeAccess::apply_damage(*this, actor, kStrikeDamage, kBlowSource, fight.target,
                                     get<float>(animal.equipment.health + engine::health_service::kHealth));
        break;
    // An outcome without a case here still sets the result fields and enters phase 1, but hurts
    // nobody.
    default:
        break;
    }
    // A finishing function ends the fight's blows, but the fight still ends in phase 2.
    fight.stage = 2;
}

// Just sets a mark; the outcome follows in the next step_fight, and a fight already at stage 2
// ignores it. Only the animal's service matches, not the member's.
void Wildlife::queue_lethal_outcome(std::uintptr_t combat_service) {
    for (const auto& fight : fights_) {
        if (fight->service == combat_service) fight->lethal = true;
    }
}

std::uintptr_t Wildlife::fighting(std::size_t animal) const {
    for (const auto& fight : fights_) {
        if (fight->animal == animal) return fight->target;
    }
    return 0;
}

// Steps the fights first, then removes the finished ones, then moves the free animals. An animal
// whose fight ended in this frame can thus wander again at once, but has to rest before its next
// attack.
void Wildlife::frame(float delta_seconds, const std::vector<std::uintptr_t>& members) {
    if (!(delta_seconds > 0)) return;
    // Uses an index and reads the size anew each time, because a function called during a step may
    // start a fight and grow the list.
    for (std::size_t i = 0; i < fights_.size(); ++i) step_fight(*fights_[i], delta_seconds);
    for (const auto& fight : fights_) {
        // Done before the removal below, while the fight can still name its animal.
        if (fight->stage == 3) animals_.at(fight->animal).rest = kAttackRest;
    }
    std::erase_if(fights_, [](const auto& f) { return f->stage == 3; });
    for (std::size_t i = 0; i < animals_.size(); ++i) {
        Animal& animal = animals_[i];
        const std::uintptr_t actor = animal.body.actor;
        const bool fighting =
            std::any_of(fights_.begin(), fights_.end(), [&](const auto& f) { return f->animal == i; });
        // A fighting animal stands still, and its rest time does not run down; a dead one stays
        // where it is.
        if (fighting || character_dead(actor)) continue;
        animal.rest = std::max(0.0f, animal.rest - delta_seconds);
        Vec3 location = actor_location(actor);
        location.x += animal.wander_x * delta_seconds;
        location.y += animal.wander_y * delta_seconds;
        place_actor(actor, location);
        if (animal.rest > 0) continue;
        for (const std::uintptr_t member : members) {
            // Measured from the animal's new place, after the move above.
            if (member == 0 || character_dead(member) || distance(actor_location(member), location) > kAttackReach) continue;
            // Set before the attempt, so a refused attack also costs the full rest instead of
            // being tried again every frame. The break keeps it to one attempt per frame.
            animal.rest = kAttackRest;
            attack(i, member);
            break;
        }
    }
}

// Sum of the requested wound values, not the number of wounds; 0 for a character without services.
std::uint32_t Wildlife::wounds(std::uintptr_t character) const {
    const CombatEquipment e = equipment_of(character);
    return e.wounds != 0 ? get<std::uint32_t>(e.wounds + kWoundTotal) : 0;
}

void queue_lethal_outcome(std::uintptr_t combat_service) {
    if (Wildlife* w = WildlifeAccess::current()) w->queue_lethal_outcome(combat_service);
}

// Gives all zeros for a null actor or one without a container, so callers test the field they need
// instead of checking the actor first.
CombatEquipment equipment_of(std::uintptr_t actor) {
    CombatEquipment e;
    if (actor == 0) return e;
    e.container = get<std::uintptr_t>(actor + engine::character::kServices);
    if (e.container == 0) return e;
    const auto list = get<std::uintptr_t>(e.container + engine::service_container::kServices);
    e.wounds = get<std::uintptr_t>(list);
    e.health = get<std::uintptr_t>(list + 8);
    e.combat = get<std::uintptr_t>(list + 16);
    e.damage_receiver = get<std::uintptr_t>(list + 24);
    return e;
}

// A character without a health service also gives 0, so use character_dead to tell whether one has
// died.
float character_health(std::uintptr_t actor) {
    const CombatEquipment e = equipment_of(actor);
    return e.health != 0 ? get<float>(e.health + engine::health_service::kHealth) : 0.0f;
}

// Reads the container's flag, not the health value. A character that was not equipped counts as
// alive.
bool character_dead(std::uintptr_t actor) {
    const CombatEquipment e = equipment_of(actor);
    return e.container != 0 && get<std::uint8_t>(e.container + engine::service_container::kDead) != 0;
}

// Some slot names differ from the work of their body: combat_suppressible starts a fight,
// combat_query checks whether an attack is possible, and combat_replicated is the member engaging
// its attacker. All must be set before Wildlife::frame runs, as it reaches them through the image.
void install_combat_functions(GameImage& image) {
    image.set_body<GameFunctionId::combat_encounter_step>(&phase_body);
    image.set_body<GameFunctionId::combat_damage>(&damage_body);
    image.set_body<GameFunctionId::combat_suppressible>(&combat_start_body);
    image.set_body<GameFunctionId::combat_query>(&attack_check_body);
    image.set_body<GameFunctionId::combat_replicated>(&engage_body);
    image.set_body<GameFunctionId::combat_encounter>(&combat_confirm_body);
    image.set_body<GameFunctionId::combat_set_health>(&set_health_body);
    image.set_body<GameFunctionId::wound_request>(&wound_request_body);
    image.set_body<GameFunctionId::finish_combat_first>(&finish_first_body);
    image.set_body<GameFunctionId::finish_combat_second>(&finish_second_body);
    image.set_body<GameFunctionId::recruitment_convert>(&recruitment_body);
}

}  // namespace tirramund::sim
