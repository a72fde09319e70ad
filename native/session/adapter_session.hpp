#pragma once
// The adapter session: everything the session adapter keeps for one run, in one object.
//
// Native start creates a fresh session for every run (after its checks, while the running flag is
// clear) and the previous one goes with it, so no state can survive into a run through a reset that
// was forgotten. From the moment the running flag is set until the run ends, only the game thread
// touches the session: the tick and the detours reach it through running_session() (native_state.hpp)
// and hand it to every step as a parameter. Nothing else in the adapter keeps per-run state.
//
// Adding a concern (capture, clock and sleep, bots, equipment, combat, recruitment, laboratory...):
// give its state a struct of its own in a header of its own (plain fields with their starting values
// as default member initialisers, no functions: see member_selection_state.hpp), add one member of
// that type below, and let the concern's steps take the AdapterSession&. A value that depends on the
// start (the clock, the start's member) is set in the constructor. Never add a static for it.

#include <cstdint>

#include "native/session/adapter_clock.hpp"
#include "native/session/adapter_counters.hpp"
#include "native/session/adapter_tick_state.hpp"
#include "native/presentation/bone_record.hpp"
#include "native/bots/bot_state.hpp"
#include "native/combat/combat_state.hpp"
#include "native/equipment/equipment_state.hpp"
#include "native/game/game_calls.hpp"
#include "native/players/host_pose_mirror_state.hpp"
#include "native/identity/image_identity.hpp"
#include "native/laboratory/laboratory_state.hpp"
#include "native/players/local_capture.hpp"
#include "native/players/member_selection_state.hpp"
#include "native/game/mesh_identity.hpp"
#include "native/world/meteor_state.hpp"
#include "native/presentation/presentation_state.hpp"
#include "native/recruitment/recruitment_state.hpp"
#include "native/players/remote_entry.hpp"
#include "native/world/world_clock_state.hpp"

namespace tirramund::native {

// What a start commits for its run.
struct SessionStart {
    GameImage image;
    std::uintptr_t clan = 0;         // the game's clan of the local save
    std::uintptr_t game_player = 0;  // the local UGCGamePlayer
    bool spectator = false;          // tirramund_spectator_start
    std::uint32_t member = 0;        // the member to play; the worker's assignment replaces it
    bool combat_laboratory = false;  // combat-lab.request existed in the run directory at start
};

struct AdapterSession {
    explicit AdapterSession(const SessionStart& start, AdapterClock clock = &monotonic_adapter_clock);

    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    // The time the session works with, in nanoseconds.
    std::int64_t now_ns() const { return clock(); }

    const SessionStart start;
    const GameCalls game;  // the game functions of start.image
    const AdapterClock clock;

    AdapterTickState tick;            // adapter_tick.hpp
    AdapterCounters counters;         // status_text.hpp reports them
    SelectionState selection;         // member_selection.hpp
    RemotePlayers remote;             // remote_players.hpp
    SpectatorMirror mirror;           // host_pose_mirror.hpp
    MeshIdentityCache mesh_identities;  // mesh_identity.hpp
    LocalCapture local;               // the local body
    WorldClockState world_clock;      // world_clock_step.hpp
    MeteorState meteors;              // meteor_sites_step.hpp
    BotState bots;                    // bots_step.hpp
    LaboratoryState laboratory;
    PresentationState presentation;   // presentation_step.hpp
    BoneRecord spectator_bones;       // bone_replay.hpp: the local body mirroring the host
    CombatState combat;               // combat_step.hpp
    RecruitmentState recruitment;     // recruitment_step.hpp
    EquipmentReplication equipment;   // equipment_step.hpp
    // Gameplay concerns add their members here, one per concern.
};

}  // namespace tirramund::native
