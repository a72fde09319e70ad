/*
 * Builds an in-memory 64-bit Windows image from the engine layout constants: PE headers, callable
 * function thunks and a separate call site for the sleep request. The constructor maps the memory
 * and fills in headers before code. A thunk jumps through its slot, which first holds that
 * function's own zero body and is later changed by set_function_body, so the code bytes stay as
 * they are. Tests of header checks use damage, and publish_as_main selects the image that the
 * exported C function reports.
 */
#include "sim/image/game_image.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "sim/engine/build.hpp"
#include "sim/engine/pe_image.hpp"
#include "sim/engine/time_cycle.hpp"
#include "sim/image/object_arena.hpp"

namespace tirramund::sim {
namespace {

namespace pe = engine::pe;
using engine::kGameFunctions;
using engine::kGameFunctionCount;

// The x64 jump through a pointer addressed relative to the next instruction; write_functions adds
// the 4-byte displacement after these two bytes.
constexpr std::uint8_t kIndirectJump[2] = {0xFF, 0x25};

// Offsets inside the NT headers.
constexpr std::uint32_t kOptional = pe::kOptionalHeader;
constexpr std::uint32_t kSizeOfImageOffset = kOptional + pe::optional_header::kSizeOfImage;
// Counted from the NT headers. The entry is a pair: the directory's RVA here and its size 4 bytes
// further on.
constexpr std::uint32_t kDebugDirectoryEntryOffset = kOptional + pe::optional_header::kDebugDirectory;
constexpr char kPdbName[] = "TirramundStandIn.pdb";
// Everything before the path plus the path with its terminator, which sizeof includes: 21 bytes
// for this name.
constexpr std::uint32_t kCodeViewRecordSize = pe::codeview::kPdbPath + sizeof kPdbName;

// The GUID of a build other than 5495393.
constexpr std::array<std::uint8_t, 16> kOtherBuildGuid = {
    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00};

std::atomic<GameImage*> g_published{nullptr};

// Runs at compile time, so a new function address that collides with something stops the build.
// After sorting, a gap smaller than one thunk between neighbours is an overlap.
constexpr bool functions_fit() {
    std::array<std::uint32_t, kGameFunctionCount> rvas{};
    for (std::size_t i = 0; i < rvas.size(); ++i) rvas[i] = kGameFunctions[i].rva;
    std::sort(rvas.begin(), rvas.end());
    for (std::size_t i = 1; i < rvas.size(); ++i) {
        if (rvas[i] - rvas[i - 1] < kFunctionThunkLength) return false;
    }
    for (const std::uint32_t rva : rvas) {
        // Two ranges overlap when each starts before the other ends. A thunk that ends exactly
        // where the call site starts passes.
        if (rva < kSleepCallSiteRva + kSleepCallSiteLength && kSleepCallSiteRva < rva + kFunctionThunkLength) return false;
    }
    return rvas.back() + kFunctionThunkLength <= kFunctionSlotsRva &&
           kFunctionSlotsRva + 8 * kGameFunctionCount <= kClassTablesRva &&
           kClassTablesRva + kClassTableStride * kMaxClasses <= kImageSize;
}
static_assert(functions_fit(), "stand-in functions overlap each other, the sleep call site or the tables");
// The 8-byte world pointer must end before the slot table, or storing a function body could
// overwrite it.
static_assert(engine::globals::kCurrentWorld + 8 <= kFunctionSlotsRva);

// image_damage_name and parse_image_damage convert by position, so an entry's place must equal its
// enum value.
constexpr std::string_view kDamageNames[] = {
    "other_build_guid", "age_2", "debug_directory_size_27", "debug_directory_size_4096", "image_too_small",
    "not_pe64"};

}  // namespace

// Expands to one kZeroBody instance per function id, in id order, which lets the table be indexed
// by id.
template <std::size_t... index>
constexpr std::array<void*, kGameFunctionCount> zero_bodies(std::index_sequence<index...>) {
    return {reinterpret_cast<void*>(kZeroBody<static_cast<GameFunctionId>(index)>)...};
}
// By GameFunctionId.
const std::array<void*, kGameFunctionCount> kZeroBodies = zero_bodies(std::make_index_sequence<kGameFunctionCount>{});

// The sleep call site: sub rsp, 40 (shadow space, aligned); call rel32 (the sleep request); add rsp, 40; ret.
constexpr std::uint8_t kSleepCallSiteCode[kSleepCallSiteLength] = {
    0x48, 0x83, 0xEC, 0x28, 0xE8, 0, 0, 0, 0, 0x48, 0x83, 0xC4, 0x28, 0xC3};
// The call's operand starts after the 4-byte stack adjustment and the one-byte call opcode.
constexpr std::uint32_t kSleepCallOperandOffset = 5;
// The operand is 4 bytes, so the call returns to offset 5 + 4 = 9 of the site. Code that
// recognises this caller by its return address depends on that matching the engine constant.
static_assert(kSleepCallSiteRva + kSleepCallOperandOffset + 4 == engine::kSleepRequestReturnRva);

// The value indexes the table directly, so it must be one of the named kinds.
std::string_view image_damage_name(ImageDamage damage) { return kDamageNames[static_cast<std::size_t>(damage)]; }

// Names are matched exactly; on failure the caller's value is left as it was.
bool parse_image_damage(std::string_view name, ImageDamage& damage) {
    for (std::size_t i = 0; i < std::size(kDamageNames); ++i) {
        if (kDamageNames[i] == name) {
            damage = static_cast<ImageDamage>(i);
            return true;
        }
    }
    return false;
}

GameImage::GameImage() {
    // Readable, writable and executable, since the thunks run here and bodies, headers and code
    // bytes can change later. The pages start zeroed, so only nonzero header fields would strictly
    // need writing.
    void* mapping = mmap(nullptr, kImageSize, PROT_READ | PROT_WRITE | PROT_EXEC,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) throw std::runtime_error("stand-in game image mapping failed");
    base_ = reinterpret_cast<std::uintptr_t>(mapping);
    write_headers();
    write_functions();
}

GameImage::~GameImage() {
    // The exchange takes its expected value by reference and changes it on failure, hence the copy
    // of this. It withdraws the image only if it is the published one, and does so before its
    // memory goes away.
    GameImage* self = this;
    g_published.compare_exchange_strong(self, nullptr);
    munmap(reinterpret_cast<void*>(base_), kImageSize);
}

void GameImage::write_headers() {
    namespace file = pe::file_header;
    namespace optional = pe::optional_header;
    namespace debug = pe::debug_entry;
    put<std::uint16_t>(address(pe::kDosMagic), pe::kDosMagicValue);
    put<std::uint32_t>(address(pe::kDosNtHeadersOffset), kNtHeadersRva);
    const std::uintptr_t nt = address(kNtHeadersRva);
    put<std::uint32_t>(nt + pe::kNtSignature, pe::kNtSignatureValue);
    const std::uintptr_t file_header = nt + pe::kFileHeader;
    put<std::uint16_t>(file_header + file::kMachine, file::kMachineAmd64);
    put<std::uint16_t>(file_header + file::kNumberOfSections, 0);  // the stand-in maps one flat image
    put<std::uint16_t>(file_header + file::kSizeOfOptionalHeader, static_cast<std::uint16_t>(pe::kOptionalHeaderSize64));
    put<std::uint16_t>(file_header + file::kCharacteristics, file::kExecutableLargeAddressAware);
    const std::uintptr_t optional_header = nt + kOptional;
    put<std::uint16_t>(optional_header + optional::kMagic, optional::kMagicPe32Plus);
    // Known only at run time, because mmap picks the address.
    put<std::uint64_t>(optional_header + optional::kImageBase, static_cast<std::uint64_t>(base_));
    put<std::uint32_t>(optional_header + optional::kSectionAlignment, 0x1000);
    put<std::uint32_t>(optional_header + optional::kFileAlignment, 0x200);
    put<std::uint32_t>(nt + kSizeOfImageOffset, kImageSize);
    put<std::uint32_t>(optional_header + optional::kSizeOfHeaders, 0x1000);
    put<std::uint16_t>(optional_header + optional::kSubsystem, optional::kSubsystemWindowsGui);
    put<std::uint32_t>(optional_header + optional::kNumberOfRvaAndSizes, optional::kDataDirectoryCount);
    put<std::uint32_t>(nt + kDebugDirectoryEntryOffset, kDebugDirectoryRva);
    put<std::uint32_t>(nt + kDebugDirectoryEntryOffset + 4, debug::kSize);

    const std::uintptr_t entry = address(kDebugDirectoryRva);
    put<std::uint32_t>(entry + debug::kType, debug::kTypeCodeView);
    put<std::uint32_t>(entry + debug::kSizeOfData, kCodeViewRecordSize);
    // With a flat image, the record's RVA also serves as its file offset in the next field.
    put<std::uint32_t>(entry + debug::kAddressOfRawData, kCodeViewRecordRva);
    put<std::uint32_t>(entry + debug::kPointerToRawData, kCodeViewRecordRva);

    const std::uintptr_t record = address(kCodeViewRecordRva);
    put<std::uint32_t>(record + pe::codeview::kSignature, engine::kRsdsSignature);
    put(record + pe::codeview::kGuid, engine::guid_bytes(engine::kBuildGuid));
    // GUID and age together identify the build; damage can change either one without touching the
    // other.
    put<std::uint32_t>(record + pe::codeview::kAge, engine::kBuildAge);
    put(record + pe::codeview::kPdbPath, kPdbName);
}

void GameImage::write_functions() {
    for (const auto& info : kGameFunctions) {
        const std::uintptr_t code = address(info.rva);
        // Order matters: the padding covers the whole thunk, so it must be written before the
        // opcode and displacement.
        std::memset(reinterpret_cast<void*>(code), kThunkPadding, kFunctionThunkLength);
        std::memcpy(reinterpret_cast<void*>(code), kIndirectJump, sizeof kIndirectJump);
        const auto slot_rva = static_cast<std::int64_t>(slot_address(info.id) - base_);
        // Measured from the byte after the 6-byte jump. A thunk at 0x2000 with its slot at 0x8000
        // gets 0x8000 - 0x2006 = 0x5FFA.
        put<std::int32_t>(code + 2, static_cast<std::int32_t>(slot_rva - (static_cast<std::int64_t>(info.rva) + 6)));
        // Fills the slot too, so a function can be called as soon as the constructor returns.
        set_function_body(info.id, kZeroBodies[static_cast<std::size_t>(info.id)]);
    }
    const std::uintptr_t site = address(kSleepCallSiteRva);
    std::memcpy(reinterpret_cast<void*>(site), kSleepCallSiteCode, sizeof kSleepCallSiteCode);
    const auto request = static_cast<std::int64_t>(engine::game_function(GameFunctionId::time_cycle_sleep_request).rva);
    // A relative call counts from its return address, so the operand is the thunk's RVA minus that
    // address. Aiming at the thunk and not at the body means that code patched into the thunk also
    // sees this call.
    put<std::int32_t>(site + kSleepCallOperandOffset,
                      static_cast<std::int32_t>(request - static_cast<std::int64_t>(engine::kSleepRequestReturnRva)));
}

std::uintptr_t GameImage::function_address(GameFunctionId function) const {
    return address(engine::game_function(function).rva);
}

// Matches a function's first byte exactly; an RVA inside a thunk or anywhere else gives nullopt.
std::optional<GameFunctionId> GameImage::function_at(std::uint32_t rva) {
    for (const auto& info : kGameFunctions) {
        if (info.rva == rva) return info.id;
    }
    return std::nullopt;
}

// True while the slot still holds the body write_functions stored, which tells whether a function
// has been given another one. It compares the slot and does not look at patched code bytes.
bool GameImage::has_zero_body(GameFunctionId function) const {
    return slot_target(function) == kZeroBodies[static_cast<std::size_t>(function)];
}

std::uintptr_t GameImage::slot_address(GameFunctionId function) const {
    return address(kFunctionSlotsRva + 8 * static_cast<std::uint32_t>(function));
}

void* GameImage::slot_target(GameFunctionId function) const {
    return reinterpret_cast<void*>(get<std::uintptr_t>(slot_address(function)));
}

// Stores a pointer in the slot table; the next call through the thunk jumps to it. The body must
// use the game's calling convention, since the thunk passes registers and stack through unchanged.
void GameImage::set_function_body(GameFunctionId function, void* body) {
    put(slot_address(function), reinterpret_cast<std::uintptr_t>(body));
}

// Turns a class name into a fixed address inside the image. The position in classes_ decides it,
// so entries must not be removed or reordered: with names A and B registered, B lies one stride
// after A. The mutex keeps two threads from adding the same name twice.
std::uintptr_t GameImage::class_vtable(std::string_view class_name) {
    std::lock_guard lock(classes_mutex_);
    auto found = std::find(classes_.begin(), classes_.end(), class_name);
    if (found == classes_.end()) {
        if (classes_.size() >= kMaxClasses) throw std::runtime_error("stand-in class table full");
        classes_.emplace_back(class_name);
        // The append may have reallocated, so the iterator is taken afresh.
        found = classes_.end() - 1;
    }
    const auto index = static_cast<std::uint32_t>(found - classes_.begin());
    return address(kClassTablesRva + index * kClassTableStride);
}

// Applies one deviation to the headers of a finished image, leaving the other fields as they were.
// Repeated calls accumulate, so a test that wants a single deviation needs a new image.
void GameImage::damage(ImageDamage damage) {
    const std::uintptr_t nt = address(kNtHeadersRva);
    const std::uintptr_t record = address(kCodeViewRecordRva);
    switch (damage) {
    case ImageDamage::other_build_guid: put(record + pe::codeview::kGuid, kOtherBuildGuid); break;
    case ImageDamage::age_2: put<std::uint32_t>(record + pe::codeview::kAge, 2); break;
    case ImageDamage::debug_directory_size_27: put<std::uint32_t>(nt + kDebugDirectoryEntryOffset + 4, 27); break;
    case ImageDamage::debug_directory_size_4096:
        put<std::uint32_t>(nt + kDebugDirectoryEntryOffset + 4, 4096);
        break;
    case ImageDamage::image_too_small:
        // Writes the engine constant itself as the size, without adding to it.
        put<std::uint32_t>(nt + kSizeOfImageOffset, engine::kImageSizeAbove);
        break;
    case ImageDamage::not_pe64:
        put<std::uint16_t>(nt + kOptional + pe::optional_header::kMagic, pe::optional_header::kMagicPe32);
        break;
    }
}

void GameImage::patch_code(GameFunctionId function, std::size_t offset, std::uint8_t value) {
    // Keeps the write within this function's own thunk; an offset equal to its length already
    // throws.
    if (offset >= kFunctionThunkLength) throw std::out_of_range("patch beyond the stand-in function's code");
    put(function_address(function) + offset, value);
}

// Replaces whichever image was published before. The pointer does not own the image, which must
// stay alive while it is in use.
void GameImage::publish_as_main() { g_published.store(this); }

GameImage* published_game_image() { return g_published.load(); }

}  // namespace tirramund::sim

// The main-module lookup of the native module finds this with dlsym (the program exports it).
extern "C" __attribute__((visibility("default"))) int tirramund_host_game_image(std::uintptr_t* base,
                                                                                 std::uintptr_t* size) {
    // One load serves the check and both outputs, so base and size cannot come from two different
    // images.
    tirramund::sim::GameImage* image = tirramund::sim::published_game_image();
    // Returns 0 without writing anything when no image is published or an output pointer is null.
    if (image == nullptr || base == nullptr || size == nullptr) return 0;
    *base = image->base();
    *size = image->size();
    return 1;
}
