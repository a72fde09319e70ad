/*
 * Builds an in-memory 64-bit Windows image whose headers can be parsed and whose functions can be
 * called. The constructor maps the memory, writes PE headers with a debug record naming the build,
 * then writes a small jump at each game function's address. Each jump goes through a pointer in a
 * slot table, so replacing a body changes data and leaves the code bytes alone. damage and
 * patch_code alter a finished image, and publish_as_main makes it the one that the exported C
 * function reports.
 */
#include "sim/game_image.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "sim/object_arena.hpp"

namespace tirramund::sim {
namespace {

namespace layout = native::layout;

// Opcode of the x64 jump through a RIP-relative pointer; a 4-byte displacement follows, which
// makes the instruction 6 bytes long.
constexpr std::uint8_t kIndirectJump[2] = {0xFF, 0x25};

// Offsets inside the PE headers (from the NT headers, and from the optional header).
constexpr std::uint32_t kOptionalHeaderOffset = 24;
// 112 bytes of fixed fields plus 16 data directories of 8 bytes each.
constexpr std::uint32_t kOptionalHeaderSize = 240;
constexpr std::uint32_t kSizeOfImageOffset = kOptionalHeaderOffset + 56;
// The debug directory is entry 6 of the data directories: 112 + 6 * 8 = 160.
constexpr std::uint32_t kDebugDirectoryEntryOffset = kOptionalHeaderOffset + 160;
constexpr std::uint32_t kDebugEntrySize = 28;
constexpr std::uint32_t kCodeViewType = 2;
constexpr char kPdbName[] = "TirramundStandIn.pdb";
// The 24 bytes are signature (4), GUID (16) and age (4). sizeof counts the name's terminator, so
// the record is 24 + 21 = 45 bytes.
constexpr std::uint32_t kCodeViewRecordSize = 24 + sizeof kPdbName;

// The GUID of a build other than 5495393.
constexpr std::array<std::uint8_t, 16> kOtherBuildGuid = {
    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00};

// The image the exported lookup reports; null until one is published.
std::atomic<GameImage*> g_published{nullptr};

// Checks the layout at compile time. Sorting first means that comparing neighbours is enough to
// find an overlap, and that the unsigned subtraction cannot wrap. The last function must then end
// before the slot table, the slots before the class tables, and those within the image.
constexpr bool functions_fit() {
    std::array<std::uint32_t, layout::kGameFunctionCount> rvas{};
    for (std::size_t i = 0; i < rvas.size(); ++i) rvas[i] = layout::kGameFunctions[i].rva;
    std::sort(rvas.begin(), rvas.end());
    for (std::size_t i = 1; i < rvas.size(); ++i) {
        if (rvas[i] - rvas[i - 1] < kFunctionThunkLength) return false;
    }
    return rvas.back() + kFunctionThunkLength <= kFunctionSlotsRva &&
           kFunctionSlotsRva + 8 * layout::kGameFunctionCount <= kClassTablesRva &&
           kClassTablesRva + kClassTableStride * kMaxClasses <= kImageSize;
}
static_assert(functions_fit(), "stand-in functions overlap each other or the slot and class tables");
static_assert(layout::kCurrentWorldRva + 8 <= kFunctionSlotsRva);

// Indexed by the numeric value of ImageDamage, so the order here must follow the enum.
constexpr std::string_view kDamageNames[] = {
    "other_build_guid", "age_2", "debug_directory_size_27", "debug_directory_size_4096", "image_too_small",
    "not_pe64"};

}  // namespace

// The initial body of each function, so a call made before a real body is set returns 0.
std::uint64_t TIRRAMUND_GAME_ABI stub_game_function(void*, void*, void*, void*) { return 0; }

std::string_view image_damage_name(ImageDamage damage) { return kDamageNames[static_cast<std::size_t>(damage)]; }

// An unknown name returns false and leaves damage unchanged.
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
    // Executable because the jumps run from this memory. Anonymous pages start as zeros, so header
    // fields that are not written below read as 0, and MAP_NORESERVE avoids reserving swap for the
    // whole image.
    void* mapping = mmap(nullptr, kImageSize, PROT_READ | PROT_WRITE | PROT_EXEC,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) throw std::runtime_error("stand-in game image mapping failed");
    base_ = reinterpret_cast<std::uintptr_t>(mapping);
    write_headers();
    write_functions();
}

GameImage::~GameImage() {
    // Clears the published pointer if it still names this image; one published later stays. The
    // local copy is needed because a failed exchange overwrites its expected value. This comes
    // before the unmapping so that the lookup stops reporting this base first.
    GameImage* self = this;
    g_published.compare_exchange_strong(self, nullptr);
    munmap(reinterpret_cast<void*>(base_), kImageSize);
}

void GameImage::write_headers() {
    put<std::uint16_t>(address(0), 0x5A4D);  // "MZ"
    put<std::uint32_t>(address(60), kNtHeadersRva);
    const std::uintptr_t nt = address(kNtHeadersRva);
    put<std::uint32_t>(nt, 0x00004550);  // "PE\0\0"
    put<std::uint16_t>(nt + 4, 0x8664);  // AMD64
    put<std::uint16_t>(nt + 6, 0);       // no sections: the stand-in maps one flat image
    put<std::uint16_t>(nt + 20, static_cast<std::uint16_t>(kOptionalHeaderSize));
    put<std::uint16_t>(nt + 22, 0x0022);  // executable, large-address aware
    const std::uintptr_t optional = nt + kOptionalHeaderOffset;
    put<std::uint16_t>(optional, 0x20B);  // PE32+
    // The system chose the address, so the preferred base is written to match it.
    put<std::uint64_t>(optional + 24, static_cast<std::uint64_t>(base_));  // ImageBase
    put<std::uint32_t>(optional + 32, 0x1000);                            // SectionAlignment
    put<std::uint32_t>(optional + 36, 0x200);                             // FileAlignment
    put<std::uint32_t>(nt + kSizeOfImageOffset, kImageSize);
    put<std::uint32_t>(optional + 60, 0x1000);  // SizeOfHeaders
    put<std::uint16_t>(optional + 68, 2);       // Windows GUI subsystem
    put<std::uint32_t>(optional + 108, 16);     // NumberOfRvaAndSizes
    put<std::uint32_t>(nt + kDebugDirectoryEntryOffset, kDebugDirectoryRva);
    put<std::uint32_t>(nt + kDebugDirectoryEntryOffset + 4, kDebugEntrySize);

    const std::uintptr_t entry = address(kDebugDirectoryRva);
    put<std::uint32_t>(entry + 12, kCodeViewType);
    put<std::uint32_t>(entry + 16, kCodeViewRecordSize);
    // Memory address and file offset get the same value because the image is flat.
    put<std::uint32_t>(entry + 20, kCodeViewRecordRva);
    put<std::uint32_t>(entry + 24, kCodeViewRecordRva);

    const std::uintptr_t record = address(kCodeViewRecordRva);
    put<std::uint32_t>(record, layout::kCodeViewSignature);
    put(record + 4, layout::kBuildGuid);
    put<std::uint32_t>(record + 20, layout::kBuildAge);
    put(record + 24, kPdbName);
}

void GameImage::write_functions() {
    for (const auto& info : layout::kGameFunctions) {
        const std::uintptr_t code = address(info.rva);
        // Padding fills the whole thunk first; the opcode and displacement then overwrite its
        // start.
        std::memset(reinterpret_cast<void*>(code), kThunkPadding, kFunctionThunkLength);
        std::memcpy(reinterpret_cast<void*>(code), kIndirectJump, sizeof kIndirectJump);
        const auto slot_rva = static_cast<std::int64_t>(slot_address(info.id) - base_);
        // The displacement counts from the end of the 6-byte jump. With the function at 0x1000 and
        // its slot at 0x5000 it is 0x5000 - 0x1006 = 0x3FFA.
        put<std::int32_t>(code + 2, static_cast<std::int32_t>(slot_rva - (static_cast<std::int64_t>(info.rva) + 6)));
        set_function_body(info.id, reinterpret_cast<void*>(&stub_game_function));
    }
}

std::uintptr_t GameImage::function_address(GameFunctionId function) const {
    return address(layout::game_function(function).rva);
}

// Slots are 8 bytes wide and ordered by id, so id 3 lies 24 bytes into the table.
std::uintptr_t GameImage::slot_address(GameFunctionId function) const {
    return address(kFunctionSlotsRva + 8 * static_cast<std::uint32_t>(function));
}

void* GameImage::slot_target(GameFunctionId function) const {
    return reinterpret_cast<void*>(get<std::uintptr_t>(slot_address(function)));
}

void GameImage::set_function_body(GameFunctionId function, void* body) {
    put(slot_address(function), reinterpret_cast<std::uintptr_t>(body));
}

// Gives each class name its own table address, in order of first request: the third distinct name
// gets index 2, and asking again returns the same address. Throws once kMaxClasses names are
// taken.
std::uintptr_t GameImage::class_vtable(std::string_view class_name) {
    std::lock_guard lock(classes_mutex_);
    auto found = std::find(classes_.begin(), classes_.end(), class_name);
    if (found == classes_.end()) {
        if (classes_.size() >= kMaxClasses) throw std::runtime_error("stand-in class table full");
        classes_.emplace_back(class_name);
        // Looked up again because growing the container may invalidate the old iterator.
        found = classes_.end() - 1;
    }
    const auto index = static_cast<std::uint32_t>(found - classes_.begin());
    return address(kClassTablesRva + index * kClassTableStride);
}

// Overwrites one header field per call. Nothing is restored, so calls with different kinds add up.
void GameImage::damage(ImageDamage damage) {
    const std::uintptr_t nt = address(kNtHeadersRva);
    const std::uintptr_t record = address(kCodeViewRecordRva);
    switch (damage) {
    case ImageDamage::other_build_guid: put(record + 4, kOtherBuildGuid); break;
    case ImageDamage::age_2: put<std::uint32_t>(record + 20, 2); break;
    case ImageDamage::debug_directory_size_27: put<std::uint32_t>(nt + kDebugDirectoryEntryOffset + 4, 27); break;
    case ImageDamage::debug_directory_size_4096:
        put<std::uint32_t>(nt + kDebugDirectoryEntryOffset + 4, 4096);
        break;
    case ImageDamage::image_too_small:
        put<std::uint32_t>(nt + kSizeOfImageOffset, layout::kMinimumImageSizeExclusive);
        break;
    // 0x10B marks a 32-bit optional header, where write_headers had put 0x20B.
    case ImageDamage::not_pe64: put<std::uint16_t>(nt + kOptionalHeaderOffset, 0x10B); break;
    }
}

// Changes one byte of the jump or its padding; offsets run from 0 to kFunctionThunkLength - 1.
void GameImage::patch_code(GameFunctionId function, std::size_t offset, std::uint8_t value) {
    if (offset >= kFunctionThunkLength) throw std::out_of_range("patch beyond the stand-in function's code");
    put(function_address(function) + offset, value);
}

void GameImage::publish_as_main() { g_published.store(this); }

GameImage* published_game_image() { return g_published.load(); }

}  // namespace tirramund::sim

// The main-module lookup of the native module finds this with dlsym (the program exports it).
extern "C" __attribute__((visibility("default"))) int tirramund_host_game_image(std::uintptr_t* base,
                                                                                 std::uintptr_t* size) {
    // Loaded once, so the null check, base and size all concern the same image.
    tirramund::sim::GameImage* image = tirramund::sim::published_game_image();
    // On failure the outputs keep their old values.
    if (image == nullptr || base == nullptr || size == nullptr) return 0;
    *base = image->base();
    *size = image->size();
    return 1;
}
