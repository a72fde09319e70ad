#pragma once
// A small but behaving clan world on top of a stand-in world: a clan with its members (process
// objects, member objects and references, bodies with AI controllers), the local game player with its
// player controller, HUD and event target, and every game function of this world installed at its
// offset. Each frame, inside the world's tick (so before a detour on UWorld::Tick returns), the engine
// animates every member's body (the world's skeletal meshes, world.hpp), then the game handles due
// switch events, walks scripted walkers, lets AI members wander, moves the camera and draws the HUD
// through the HUD draw function at its offset.
//
// Create it before the module hooks UWorld::Tick: it chains its frame onto the world's tick body
// (and refuses with std::logic_error once something else holds that slot).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/bots/bots.hpp"
#include "sim/characters/character.hpp"
#include "sim/clan/clan.hpp"
#include "sim/combat/combat.hpp"
#include "sim/players/game_player.hpp"
#include "sim/players/hud.hpp"
#include "sim/equipment/equipment.hpp"
#include "sim/equipment/items.hpp"
#include "sim/world/levels.hpp"
#include "sim/clan/member_process.hpp"
#include "sim/world/meteors.hpp"
#include "sim/players/switch_character_event.hpp"
#include "sim/time/time_cycle.hpp"
#include "sim/characters/walking.hpp"
#include "sim/world/world.hpp"

namespace tirramund::sim {

struct MemberSetup {
    std::uint32_t id = 0;
    std::string name;             // UTF-8; names the member's mesh asset path
    std::uint8_t life_stage = 2;  // engine::demographics::kChild, kAdult, kElder
    std::uint8_t variant = 0;
    bool available = true;
    bool spawned = true;          // false: no body (GetMemberCharacter gives 0)
    Vec3 location;
    float yaw = 0;
};

struct ClanWorldOptions {
    std::vector<MemberSetup> members;  // at most kMaxClanMembers
    std::uint32_t played_member = 0;  // must be a spawned member
    float canvas_width = 1920.0f;
    float canvas_height = 1080.0f;
    std::uint32_t handover_frames = kDefaultHandoverFrames;
    std::uint64_t start_clock = 1000;  // the time cycle's clock value
    std::size_t levels = 2;            // the world's levels, each with room for kLevelActorCapacity actors
    std::vector<MeteorSetup> meteors;
    std::vector<AnimalSetup> animals;  // in the first level
};

inline constexpr std::size_t kLevelActorCapacity = 256;

struct Member {
    std::uint32_t id = 0;
    std::string name;
    RosterEntry entry;
    Character body;  // current body; actor 0 when not spawned
    std::uintptr_t ai_controller = 0;
};

class ClanWorld {
public:
    // Throws std::invalid_argument for an unusable option set (duplicate or zero IDs, too many
    // members, a played member that is missing or has no body).
    ClanWorld(GameImage& image, ObjectArena& objects, World& world, const ClanWorldOptions& options);
    ~ClanWorld();
    ClanWorld(const ClanWorld&) = delete;
    ClanWorld& operator=(const ClanWorld&) = delete;

    std::uintptr_t clan() const { return clan_; }
    const GamePlayer& game_player() const { return player_; }
    const Hud& hud() const { return hud_; }
    HudRecording& hud_recording() { return hud_recording_; }
    Walking& walking() { return walking_; }
    const SwitchEventQueue& switch_events() const { return *switch_events_; }
    TimeCycle& time_cycle() { return *time_cycle_; }
    WorldLevels& levels() { return *levels_; }
    Meteors& meteors() { return *meteors_; }
    Wildlife& wildlife() { return *wildlife_; }
    Equipment& equipment() { return *equipment_; }

    std::vector<std::uint32_t> member_ids() const;
    // Null when there is no such member.
    const Member* member(std::uint32_t id) const;
    std::uint32_t current_member() const;
    std::uintptr_t pawn() const;

    void set_playing(bool playing);
    // Frames the game takes to handle a switch event; while blocked it never handles one.
    void set_handover_frames(std::uint32_t frames) { handover_frames_ = frames; }
    void set_handover_blocked(bool blocked) { handover_blocked_ = blocked; }
    // How far from where the member stood the game puts a body it hands over (none by default).
    void set_handover_displacement(const Vec3& displacement) { handover_displacement_ = displacement; }
    // The game itself hands the player another member's body now (as the player choosing another
    // member in the game does); false when that member has no body.
    bool game_switches_player(std::uint32_t id);
    // The game replaces a member's body by a new actor at the same place (the old one dies); returns
    // the new body. Throws std::invalid_argument for an unknown or unspawned member.
    Character replace_body(std::uint32_t id);
    // AI walking velocity of a member; it moves only while its actor, movement, logic, AI controller
    // and clan update all run and it is not the played body.
    void set_wander(std::uint32_t id, float velocity_x, float velocity_y);

    // The player recruits the outsider through the game's recruitment function.
    void recruit(std::uint32_t id);

    // One frame of the game (run by the world's tick).
    void frame(float delta_seconds);

private:
    Member* find(std::uint32_t id);

    GameImage& image_;
    ObjectArena& objects_;
    World& world_;
    std::uintptr_t clan_ = 0;
    std::vector<Member> members_;
    GamePlayer player_;
    HudRecording hud_recording_;
    Hud hud_;
    Walking walking_;
    std::unique_ptr<SwitchEventQueue> switch_events_;
    std::unique_ptr<TimeCycle> time_cycle_;
    std::unique_ptr<WorldLevels> levels_;
    std::unique_ptr<Meteors> meteors_;
    std::unique_ptr<Wildlife> wildlife_;
    std::unique_ptr<Equipment> equipment_;
    std::uint32_t handover_frames_;
    bool handover_blocked_ = false;
    Vec3 handover_displacement_;
};

// Mesh asset path of a member's bodies, from its name.
std::u16string member_mesh_path(const std::string& name);

}  // namespace tirramund::sim
