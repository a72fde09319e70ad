#pragma once
// The clan world of build 5495393 as the module reads and calls it: the object fields of the clan,
// its roster and update list, member process objects, characters and their components, controllers,
// the game player, the switch-character event, the HUD and its canvas, and the engine string; then
// the signatures of the game functions that work on them. The stand-in lays its clan world out from
// its own description of the build (sim/engine), so a wrong offset on either side fails its tests.

#include <cstddef>
#include <cstdint>

#include "platform/game_call.hpp"

namespace tirramund::native::layout {

namespace offsets {

// Clan.
inline constexpr std::size_t kClanCurrentDemographics = 2648;  // demographic record of the current member
inline constexpr std::size_t kClanCurrentMemberId = 2656;      // u32 (record offset 8)
inline constexpr std::size_t kClanRoster = 2800;               // begin, end, capacity-end over roster entries
inline constexpr std::size_t kClanUpdateList = 2984;           // begin, end, capacity-end over process pointers
inline constexpr std::size_t kClanTimeCycle = 1984;            // weak reference to the time cycle object
// The three pointers of a roster or update list.
inline constexpr std::size_t kListBegin = 0;
inline constexpr std::size_t kListEnd = 8;
inline constexpr std::size_t kListCapacityEnd = 16;

// Roster entry (24 bytes).
inline constexpr std::size_t kRosterEntrySize = 24;
inline constexpr std::size_t kRosterEntryMemberObject = 0;     // pointer
inline constexpr std::size_t kRosterEntryProcess = 8;          // pointer: member process object
inline constexpr std::size_t kRosterEntryReference = 16;       // pointer: member reference, never null
inline constexpr std::size_t kUpdateListEntrySize = 8;         // process object pointer
// Member object (roster entry's first object).
inline constexpr std::size_t kMemberObjectRosterFlag = 137;    // u8; leased when below 2
// Member reference object.
inline constexpr std::size_t kMemberReferenceCount = 8;        // u32 reference count, 1..1000000 while in use

// Member process object.
inline constexpr std::size_t kProcessDemographics = 48;        // start of the demographic record
inline constexpr std::size_t kProcessMemberId = 56;            // u32 (record offset 8)
// Demographic record (relative to its start, in the process object or in the clan).
inline constexpr std::size_t kDemographicsMemberId = 8;        // u32
inline constexpr std::size_t kDemographicsLifeStage = 48;      // u8: kLifeStage*
inline constexpr std::size_t kDemographicsVariant = 49;        // u8: second demographic value
inline constexpr std::size_t kDemographicsAvailability = 80;   // u8: kAvailable when available
inline constexpr std::size_t kProcessLifeStage = kProcessDemographics + kDemographicsLifeStage;        // 96
inline constexpr std::size_t kProcessVariant = kProcessDemographics + kDemographicsVariant;            // 97
inline constexpr std::size_t kProcessAvailability = kProcessDemographics + kDemographicsAvailability;  // 128
inline constexpr std::uint8_t kLifeStageChild = 1;
inline constexpr std::uint8_t kLifeStageAdult = 2;
inline constexpr std::uint8_t kLifeStageElder = 3;
inline constexpr std::uint8_t kAvailable = 2;

// Game player (UGCGamePlayer).
inline constexpr std::size_t kGamePlayerController = 624;      // pointer: player controller
inline constexpr std::size_t kGamePlayerPawn = 632;            // pointer: the played body
inline constexpr std::size_t kGamePlayerEventTarget = 680;     // weak reference: target of game events
inline constexpr std::size_t kGamePlayerPlayState = 744;       // pointer: play state object
inline constexpr std::size_t kGamePlayerClan = 2408;           // weak reference: the clan
inline constexpr std::size_t kPlayStatePlaying = 376;          // u8, non-zero while the game is played

// Actors (characters and controllers).
inline constexpr std::size_t kActorRootComponent = 344;        // pointer: scene component
inline constexpr std::size_t kPawnControlFlags = 824;          // u8; kPawnControlled while its controller drives it
inline constexpr std::uint8_t kPawnControlled = 0x10;
inline constexpr std::size_t kCharacterMemberId = 832;         // u32: the clan member this body belongs to
inline constexpr std::size_t kPawnController = 872;            // pointer: controller
inline constexpr std::size_t kCharacterMesh = 912;             // pointer: skeletal mesh component
inline constexpr std::size_t kCharacterMovement = 920;         // pointer: movement component
inline constexpr std::size_t kControllerIgnoreInput = 936;     // u8, non-zero while input is ignored
inline constexpr std::size_t kCharacterFlags = 2120;           // u32; kLogicEnabledBit while its logic runs
inline constexpr std::uint32_t kLogicEnabledBit = 0x8;
inline constexpr std::size_t kCharacterAudioComponent = 2352;  // weak reference
inline constexpr std::size_t kCharacterCustomAnimation = 2704;  // pointer: custom animation holder
inline constexpr std::size_t kCharacterEquipment = 2716;       // weak reference
inline constexpr std::size_t kCustomAnimationState = 5648;     // pointer (in the holder)
inline constexpr std::size_t kCustomAnimationActive = 216;     // u8 (in the state), set while one plays

// Scene component: world transform (quaternion x, y, z, w, then location x, y, z; 32-bit floats).
inline constexpr std::size_t kComponentWorldRotation = 384;
inline constexpr std::size_t kComponentWorldLocation = 400;
// Skeletal mesh component.
inline constexpr std::size_t kMeshRelativeTransform = 348;     // nine floats: location, rotation, scale
inline constexpr std::size_t kMeshAsset = 1416;                // pointer: skeletal mesh asset (path-named)
inline constexpr std::size_t kMeshUpdate = 1744;               // u8: the mesh's own update switch
inline constexpr std::size_t kMeshAnimationInstance = 1848;    // pointer

// Switch-character event.
inline constexpr std::size_t kSwitchEventActive = 40;          // u8, 1
inline constexpr std::size_t kSwitchEventProcess = 48;         // pointer: member process object
inline constexpr std::size_t kSwitchEventReference = 56;       // pointer: member reference (one reference taken)
inline constexpr std::size_t kSwitchEventMode = 76;            // u8, 2
inline constexpr std::uint8_t kSwitchEventActiveValue = 1;
inline constexpr std::uint8_t kSwitchEventModeValue = 2;

// HUD and canvas.
inline constexpr std::size_t kHudOwner = 816;                  // pointer: owning player controller
inline constexpr std::size_t kHudCanvas = 896;                 // pointer: canvas of this frame
inline constexpr std::size_t kCanvasWidth = 48;                // f32
inline constexpr std::size_t kCanvasHeight = 52;               // f32

// Engine string (FString): UTF-16 data, length in units with the terminator, capacity.
inline constexpr std::size_t kStringData = 0;
inline constexpr std::size_t kStringLength = 8;                // i32
inline constexpr std::size_t kStringCapacity = 12;             // i32
inline constexpr std::size_t kStringSize = 16;

}  // namespace offsets

// The engine string as it lies in memory.
struct EngineString {
    char16_t* data;
    std::int32_t length;  // units, terminator included; 0 for an empty string
    std::int32_t capacity;
};
static_assert(sizeof(EngineString) == offsets::kStringSize);

// Class-lookup outer that matches every package.
inline constexpr std::uintptr_t kAnyPackage = ~std::uintptr_t{0};
// Class name of the switch-character event.
inline constexpr char16_t kSwitchCharacterEventClass[] = u"SwitchCharacterEvent";
// Teleport kind of the move-actor call.
inline constexpr std::uint8_t kTeleportPhysics = 1;

// Game function signatures (Windows x64 convention). Locations and rotations are three 32-bit floats
// (x, y, z; pitch, yaw, roll in degrees) passed by address; the quaternion is four (x, y, z, w).
namespace signatures {
using platform::GameFunction;
using Object = std::uintptr_t;
// (clan, member ID) -> character, or 0 when the member has no body.
using GetMemberCharacter = GameFunction<Object, Object, std::uint32_t>;
// (actor, location, rotation, sweep, hit result or 0, teleport kind) -> moved.
using MoveActor = GameFunction<bool, Object, const float*, const float*, bool, void*, std::uint8_t>;
// (actor, location, rotation, is a test, skip checks) -> teleported.
using TeleportActor = GameFunction<bool, Object, const float*, const float*, bool, bool>;
using SetActorTickEnabled = GameFunction<void, Object, bool>;
using IsActorTickEnabled = GameFunction<bool, Object>;
// (quaternion, out rotator) -> out rotator.
using QuatToRotator = GameFunction<float*, const float*, float*>;
// (clan, member process object, enabled).
using SetUpdateEnabled = GameFunction<void, Object, Object, bool>;
using SetLogicEnabled = GameFunction<void, Object, bool>;
using SetComponentTickEnabled = GameFunction<void, Object, bool>;
using IsComponentTickEnabled = GameFunction<bool, Object>;
// (weak reference address) -> object, or 0.
using ResolveWeakReference = GameFunction<Object, std::uintptr_t>;
// (game player, member process object) -> switched. The game calls it when a switch event is handled.
using SwitchPlayer = GameFunction<bool, Object, Object>;
// (class filter or 0, outer or kAnyPackage, name, exact class) -> class object, or 0.
using FindClass = GameFunction<Object, Object, Object, const char16_t*, bool>;
// (class, outer, name, flags, internal flags, template, copy transients, instancing graph,
//  template is archetype) -> new object.
using ConstructObject =
    GameFunction<Object, Object, Object, std::uint64_t, std::uint32_t, std::uint32_t, Object, bool, void*, bool>;
// (event target, event).
using DispatchEvent = GameFunction<void, Object, Object>;
// (object, out string, stop outer or 0) -> out string; its data is freed with FreeMemory.
using PathName = GameFunction<EngineString*, Object, EngineString*, Object>;
using FreeMemory = GameFunction<void, void*>;
// (pawn, controller): takes the body from its controller; gives it back.
using TakeBody = GameFunction<void, Object, Object>;
using GiveBackBody = GameFunction<void, Object, Object>;
// (custom animation holder).
using FinishCustomAnimation = GameFunction<void, Object>;
// (actor, colliding components only, out origin, out extent).
using ActorBounds = GameFunction<void, Object, bool, float*, float*>;
// (player controller, world location, out screen x and y, relative to the player's viewport) -> on screen.
using ProjectToScreen = GameFunction<bool, Object, const float*, float*, bool>;
// (HUD) - the game's HUD draw of one frame.
using HudDraw = GameFunction<void, Object>;
// (HUD, text, out width, out height, font or 0, scale).
using TextSize = GameFunction<void, Object, const EngineString*, float*, float*, Object, float>;
// (HUD, text, colour red, green, blue, alpha, x, y, font or 0, scale, scale position).
using DrawText = GameFunction<void, Object, const EngineString*, const float*, float, float, Object, float, bool>;
}  // namespace signatures

}  // namespace tirramund::native::layout
