#pragma once
// The stand-in game's executable image: one read-write-execute mapping laid out like build 5495393
// for everything the module reads — a PE64 header with the CodeView record of that build, the engine
// globals at their offsets, and a function at the offset of every game function of the stand-in's
// own books (engine/functions.hpp).
//
// Each function is a slot thunk: `FF 25 disp32` (jump through a pointer slot inside the image), then
// int3 padding. The slot holds the function's body; the POSIX detour engine hooks a function by
// swapping its slot, so the stand-in's own calls through the function's offset meet the detour.
//
// Bodies and calls are typed by the function's signature (engine/signatures.hpp): set_body<id>
// takes only a body of exactly that type, and call<id> is how the stand-in's engine calls a game
// function where the game calls it, through its thunk, so a detour on it runs.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <optional>
#include <type_traits>

#include "platform/game_call.hpp"
#include "sim/engine/signatures.hpp"
#include "sim/engine/time_cycle.hpp"

namespace tirramund::sim {

using engine::GameFunctionId;

// Stand-in layout beyond the build's own facts. All RVAs lie inside kImageSize and clear of every
// global and function of the books.
inline constexpr std::uint32_t kImageSize = 0x3A00000;
inline constexpr std::uint32_t kNtHeadersRva = 0x80;             // e_lfanew
inline constexpr std::uint32_t kDebugDirectoryRva = 0x400;       // one 28-byte entry (room for more)
inline constexpr std::uint32_t kDebugDirectoryCapacity = 0x200;
inline constexpr std::uint32_t kCodeViewRecordRva = 0x600;       // "RSDS", GUID, age, PDB name
inline constexpr std::uint32_t kFunctionSlotsRva = 0x3900000;    // 8 bytes per game function
inline constexpr std::uint32_t kClassTablesRva = 0x3910000;      // virtual tables of object classes
inline constexpr std::uint32_t kClassTableStride = 0x100;
inline constexpr std::size_t kMaxClasses = 256;
inline constexpr std::uint8_t kThunkPadding = 0xCC;
// Bytes reserved at each function's offset: the 6-byte jump, then padding past the widest identity.
inline constexpr std::uint32_t kFunctionThunkLength = 32;

// Ways to damage the image on purpose, as another tool or another build would.
enum class ImageDamage {
    other_build_guid,           // the CodeView record of another build
    age_2,                      // right GUID, age 2
    debug_directory_size_27,    // debug data directory one byte short of an entry
    debug_directory_size_4096,  // debug data directory above the accepted size
    image_too_small,            // SizeOfImage 56697013, not above it
    not_pe64,                   // optional-header magic of a 32-bit image
};

// Name of a damage as scripts spell it ("other_build_guid", ...); parse returns false for others.
std::string_view image_damage_name(ImageDamage damage);
bool parse_image_damage(std::string_view name, ImageDamage& damage);

// The body every function starts with: it takes the function's own arguments and returns zero.
template <class Function>
struct ZeroBody;
template <class Result, class... Args>
struct ZeroBody<platform::GameFunction<Result, Args...>> {
    static Result TIRRAMUND_GAME_ABI body(Args...) {
        if constexpr (!std::is_void_v<Result>) return Result{};
    }
};
template <GameFunctionId id>
inline constexpr engine::FunctionType<id> kZeroBody = &ZeroBody<engine::FunctionType<id>>::body;

// The game's own call of the sleep request (from a bed): a small routine in the image whose call of
// the sleep request returns to engine::kSleepRequestReturnRva, as the game's does.
using SleepCallSite = platform::GameFunction<void, engine::Object, std::uint32_t*>;
inline constexpr std::uint32_t kSleepCallSiteLength = 9 + 5;  // sub rsp; call; add rsp; ret
inline constexpr std::uint32_t kSleepCallSiteRva = engine::kSleepRequestReturnRva - 9;

class GameImage {
public:
    GameImage();  // maps and lays out the image; throws std::runtime_error when mapping fails
    ~GameImage();
    GameImage(const GameImage&) = delete;
    GameImage& operator=(const GameImage&) = delete;

    std::uintptr_t base() const { return base_; }
    std::uint32_t size() const { return kImageSize; }
    std::uintptr_t address(std::uint32_t rva) const { return base_ + rva; }
    bool contains(std::uintptr_t address) const { return address >= base_ && address - base_ < kImageSize; }

    // The function at its offset (the thunk): what the game's own callers and the module call.
    std::uintptr_t function_address(GameFunctionId function) const;
    // The function at its offset with its own signature.
    template <GameFunctionId id>
    engine::FunctionType<id> function() const {
        return reinterpret_cast<engine::FunctionType<id>>(function_address(id));
    }
    // Calls the game function where the game would: through its thunk, so a detour on it runs.
    template <GameFunctionId id, class... Args>
    auto call(Args... args) const {
        return function<id>()(args...);
    }
    // The stand-in function at an RVA, if there is one.
    static std::optional<GameFunctionId> function_at(std::uint32_t rva);
    // The pointer slot the thunk jumps through, and what it holds (the body, or a detour).
    std::uintptr_t slot_address(GameFunctionId function) const;
    void* slot_target(GameFunctionId function) const;
    // Gives the function its body, of exactly the function's signature (before any detour is
    // installed on it).
    template <GameFunctionId id>
    void set_body(engine::FunctionType<id> body) {
        set_function_body(id, reinterpret_cast<void*>(body));
    }
    // Whether the function still has the zero body it starts with.
    bool has_zero_body(GameFunctionId function) const;
    // The game's own sleep call site (see SleepCallSite).
    SleepCallSite sleep_call_site() const { return reinterpret_cast<SleepCallSite>(address(kSleepCallSiteRva)); }
    // Replaces what the slot holds, untyped (scenarios pointing a slot elsewhere).
    void set_function_body(GameFunctionId function, void* body);

    // A virtual table inside the image for the named object class; the same name gives the same table.
    std::uintptr_t class_vtable(std::string_view class_name);

    void damage(ImageDamage damage);
    // Undoes every damage of the headers (code patches stay).
    void repair_headers() { write_headers(); }
    // Overwrites one byte of a function's code, as another hooking tool would.
    void patch_code(GameFunctionId function, std::size_t offset, std::uint8_t value);

    // Makes this the image the process reports to the module through the main-module export;
    // the destructor withdraws it.
    void publish_as_main();

private:
    void write_headers();
    void write_functions();

    std::uintptr_t base_ = 0;
    std::mutex classes_mutex_;
    std::vector<std::string> classes_;
};

// The image published as the process's main game image, or null.
GameImage* published_game_image();

}  // namespace tirramund::sim
