/*
 * Follows the headers of the executable mapped at a base address, from DOS header to PE headers to
 * debug directory, and looks there for the CodeView record of the expected build. Offsets found in
 * one structure are range-checked before they lead to the next, and image memory is read through
 * the guards. Failures come in a fixed order, wrong format, wrong build, then too small, so the
 * message shows how far the image got.
 */
#include "native/identity/image_identity.hpp"

#include <array>
#include <span>
#include <stdexcept>
#include <string>

#include "exchange/byte_io.hpp"
#include "native/layout/game_layout.hpp"
#include "platform/guarded_memory.hpp"
#include "platform/main_module.hpp"

namespace tirramund::native {
namespace {

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kDosLfanewOffset = 60;
constexpr std::uint16_t kDosSignature = 0x5A4D;  // "MZ"
constexpr std::uint32_t kMaxLfanew = 0x100000;
// The 4-byte signature, the 20-byte file header and the 240-byte PE32+ optional header.
constexpr std::size_t kNtHeadersSize = 264;
constexpr std::uint32_t kPeSignature = 0x00004550;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kOptionalHeaderOffset = 24;
constexpr std::size_t kSizeOfImageOffset = kOptionalHeaderOffset + 56;
// The data directories start 112 bytes into a PE32+ optional header; debug is index 6 at 8 bytes
// each, so 112 + 48 = 160.
constexpr std::size_t kDebugDirectoryOffset = kOptionalHeaderOffset + 160;
constexpr std::uint32_t kDebugEntrySize = 28;
constexpr std::uint32_t kMaxDebugDirectorySize = 4095;
constexpr std::uint32_t kCodeViewType = 2;
constexpr std::uint32_t kCodeViewRecordSize = 24;  // signature, GUID, age

template <class Unsigned, std::size_t N>
Unsigned field(const std::array<std::uint8_t, N>& bytes, std::size_t offset) {
    // The subspan is exactly as long as the value, which is why the reader's result is
    // dereferenced unchecked. The offset must leave room for the value, as subspan does not check
    // it, and only 2- and 4-byte types fit the two branches.
    exchange::ByteReader reader(std::span<const std::uint8_t>(bytes).subspan(offset, sizeof(Unsigned)));
    if constexpr (sizeof(Unsigned) == 2) return *reader.u16();
    else return *reader.u32();
}

[[noreturn]] void fail(std::string_view message) { throw std::runtime_error(std::string(message)); }

bool is_build_record(std::uintptr_t base, std::uint32_t image_size, std::uintptr_t entry_address) {
    std::array<std::uint8_t, kDebugEntrySize> entry{};
    if (!platform::guarded_read(entry_address, entry.data(), entry.size())) return false;
    const auto type = field<std::uint32_t>(entry, 12);
    const auto data_size = field<std::uint32_t>(entry, 16);
    // The entry's RVA field, not its file offset, because the image is read as mapped in memory.
    const auto data_rva = field<std::uint32_t>(entry, 20);
    if (type != kCodeViewType || data_size < kCodeViewRecordSize || data_rva >= image_size ||
        image_size - data_rva < kCodeViewRecordSize) {
        return false;
    }
    std::array<std::uint8_t, kCodeViewRecordSize> record{};
    if (!platform::guarded_read(base + data_rva, record.data(), record.size())) return false;
    if (field<std::uint32_t>(record, 0) != layout::kCodeViewSignature) return false;
    // The GUID fills bytes 4 to 19 of the record and the age follows at 20. The PDB path after
    // them is not compared.
    for (std::size_t i = 0; i < layout::kBuildGuid.size(); ++i) {
        if (record[4 + i] != layout::kBuildGuid[i]) return false;
    }
    return field<std::uint32_t>(record, 20) == layout::kBuildAge;
}

}  // namespace

GameImage check_image_identity(std::uintptr_t base) {
    std::array<std::uint8_t, kDosHeaderSize> dos{};
    if (!platform::guarded_read(base, dos.data(), dos.size()) || field<std::uint16_t>(dos, 0) != kDosSignature) {
        fail(kPe64ImageRequired);
    }
    const auto lfanew = field<std::uint32_t>(dos, kDosLfanewOffset);
    if (lfanew < 1 || lfanew > kMaxLfanew) fail(kPe64ImageRequired);
    std::array<std::uint8_t, kNtHeadersSize> nt{};
    if (!platform::guarded_read(base + lfanew, nt.data(), nt.size()) || field<std::uint32_t>(nt, 0) != kPeSignature ||
        field<std::uint16_t>(nt, 4) != kMachineAmd64 || field<std::uint16_t>(nt, kOptionalHeaderOffset) != kPe32PlusMagic) {
        fail(kPe64ImageRequired);
    }

    const auto image_size = field<std::uint32_t>(nt, kSizeOfImageOffset);
    const auto debug_rva = field<std::uint32_t>(nt, kDebugDirectoryOffset);
    const auto debug_size = field<std::uint32_t>(nt, kDebugDirectoryOffset + 4);
    if (debug_rva >= image_size || image_size - debug_rva < debug_size || debug_size < kDebugEntrySize ||
        debug_size > kMaxDebugDirectorySize) {
        fail(kBuildIdentityRequired);
    }
    // Every entry is looked at; another record after the build's does not hide it.
    bool matched = false;
    // Only whole entries are read: a size of 60 gives offsets 0 and 28 and ignores the last 4
    // bytes. The size cap above bounds the loop and keeps the sum from overflowing.
    for (std::uint32_t offset = 0; offset + kDebugEntrySize <= debug_size; offset += kDebugEntrySize) {
        if (is_build_record(base, image_size, base + debug_rva + offset)) matched = true;
    }
    if (!matched) fail(kBuildIdentityRequired);
    // The bound is exclusive, so an image of exactly this size is refused too.
    if (image_size <= layout::kMinimumImageSizeExclusive) fail(kFullImageRequired);
    return GameImage{base, image_size};
}

GameImage image_identity() {
    const std::uintptr_t base = platform::main_module_base();
    if (base == 0) fail(kPe64ImageRequired);
    return check_image_identity(base);
}

}  // namespace tirramund::native
