#pragma once
// Fights of the stand-in world. Every character (the clan's bodies and the animals) carries a
// service container with its combat, health and wounds services and a damage receiver, and a class
// chain: members are "GCHumanCharacter"s, animals another kind of "GameCharacter".
//
// Animals wander and, when a member comes within reach, the game asks whether to attack (attack
// check), confirms the encounter and starts the fight (combat start), each through its thunk. A fight
// the animal started itself plays out over frames: phase 0, the animal's blow and the member's
// counter-blow (damage, engage), phase 1 with the animal's scripted outcome and its effect (death,
// a wound request, a finishing function, the animal's death), then phase 2. A fight started from
// outside (the mod's replay or laboratory) only enters phase 0: its effects come from whoever started
// it. The game's lethal outcome, asked for during any fight, is the fight's outcome at the next frame
// (the defender's health set to 0), and the fight then ends in phase 2.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/characters/character.hpp"
#include "sim/image/game_image.hpp"
#include "sim/world/levels.hpp"
#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr float kMemberHealth = 100.0f;
// An animal attacks a member this close.
inline constexpr float kAttackReach = 400.0f;
// Seconds into an animal's own fight at which its steps happen, and its rest after one.
inline constexpr float kBlowAt = 0.2f;
inline constexpr float kOutcomeAt = 0.6f;
inline constexpr float kEndAt = 0.9f;
inline constexpr float kAttackRest = 5.0f;
// Damage of the animal's blow, the member's counter-blow, and what follows outcomes.
inline constexpr float kBlowDamage = 15.0f;
inline constexpr float kCounterBlowDamage = 10.0f;
inline constexpr float kWoundDamagePerValue = 5.0f;  // source 8, per wound value
inline constexpr float kFirstFinishDamage = 5.0f;    // source 7
inline constexpr float kSecondFinishDamage = 20.0f;  // source 6
// The outcome of a fight the lethal outcome function ended: the defender dies.
inline constexpr std::uint8_t kLethalOutcome = 1;
// The result byte a fight's outcome leaves in both combat services: which side prevailed (the
// animal, except when the outcome is the animal's death).
inline constexpr std::uint8_t kAnimalPrevailed = 1;
inline constexpr std::uint8_t kMemberPrevailed = 2;
// The type byte of the game's damage events: what dealt the damage. Never the value of the source
// byte beside it.
inline constexpr std::uint8_t kBiteDamage = 2;      // the animal's blow
inline constexpr std::uint8_t kStrikeDamage = 3;    // the member's counter-blow, or the blow that kills the animal
inline constexpr std::uint8_t kBleedingDamage = 4;  // what a wound takes (source 8)
inline constexpr std::uint8_t kFinishDamage = 5;    // what a finishing function takes (sources 6 and 7)

struct CombatEquipment {
    std::uintptr_t container = 0;
    std::uintptr_t combat = 0;
    std::uintptr_t health = 0;
    std::uintptr_t wounds = 0;
    std::uintptr_t damage_receiver = 0;  // the damaged component of a damage call
};

struct AnimalSetup {
    std::u16string path;  // full path name
    Vec3 location;
    float health = 60.0f;
    std::uint8_t outcome = 2;  // of the fights it starts (1 to 6)
    float wander_x = 0, wander_y = 0;  // units per second while not fighting
};

struct Animal {
    Character body;
    CombatEquipment equipment;
    std::uint8_t outcome = 0;
    float wander_x = 0, wander_y = 0;
    float rest = 0;
};

class Wildlife {
public:
    Wildlife(GameImage& image, ObjectArena& objects, WorldLevels& levels);
    ~Wildlife();
    Wildlife(const Wildlife&) = delete;
    Wildlife& operator=(const Wildlife&) = delete;

    // Gives a member's body its class and services (health kMemberHealth).
    CombatEquipment equip_member(std::uintptr_t actor);
    // Adds an animal to the world's first level.
    std::size_t add_animal(const AnimalSetup& setup);

    std::size_t animal_count() const { return animals_.size(); }
    const Animal& animal(std::size_t index) const { return animals_.at(index); }

    // The animal attacks the character now (as when it comes within reach).
    void attack(std::size_t animal, std::uintptr_t character);
    // One frame: wandering animals, attacks on the members in reach, fights going on.
    void frame(float delta_seconds, const std::vector<std::uintptr_t>& members);

    // The lethal outcome of the fight the combat service takes part in, at the next frame; nothing
    // without a fight.
    void queue_lethal_outcome(std::uintptr_t combat_service);

    // What the fights did, for scenarios.
    std::uint32_t fights_started() const { return fights_started_; }
    // The character the animal is fighting now, 0 when none.
    std::uintptr_t fighting(std::size_t animal) const;
    std::uint32_t wounds(std::uintptr_t character) const;  // sum of wound values requested

private:
    struct Fight {
        std::size_t animal = 0;
        std::uintptr_t service = 0;  // the animal's combat service
        std::uintptr_t target = 0;
        bool own = false;            // the animal started it itself
        float elapsed = 0;
        int stage = 0;               // 0 started, 1 blows struck, 2 outcome, 3 over
        bool lethal = false;         // the lethal outcome was asked for
    };
    void step_fight(Fight& fight, float delta_seconds);
    void outcome_step(Fight& fight, std::uint8_t outcome);

    GameImage& image_;
    ObjectArena& objects_;
    WorldLevels& levels_;
    std::vector<Animal> animals_;
    std::vector<std::unique_ptr<Fight>> fights_;
    std::uint32_t fights_started_ = 0;
    std::uintptr_t human_class_ = 0;
    std::uintptr_t animal_class_ = 0;
    std::uintptr_t combat_class_ = 0;
    std::uintptr_t health_class_ = 0;
    std::uintptr_t wounds_class_ = 0;
    std::uintptr_t receiver_class_ = 0;
    friend struct WildlifeAccess;
};

// Health and death of a character through its services.
float character_health(std::uintptr_t actor);
bool character_dead(std::uintptr_t actor);
CombatEquipment equipment_of(std::uintptr_t actor);

// The lethal outcome function's effect in the current world's fights.
void queue_lethal_outcome(std::uintptr_t combat_service);

// Installs the combat functions, the health setter, the wound request, the finishing functions and
// the recruitment function.
void install_combat_functions(GameImage& image);

}  // namespace tirramund::sim
