#pragma once
// The PE32+ headers of the game executable, as the stand-in writes them: the DOS header's fields, the
// NT headers, the optional header's fields the loader and a reader of the build identity use, the
// debug data directory and its entries. Byte offsets from the start of each structure.

#include <cstdint>

namespace tirramund::sim::engine::pe {

// IMAGE_DOS_HEADER (64 bytes).
inline constexpr std::uint32_t kDosHeaderSize = 64;
inline constexpr std::uint32_t kDosMagic = 0;               // u16 "MZ"
inline constexpr std::uint16_t kDosMagicValue = 0x5A4D;
inline constexpr std::uint32_t kDosNtHeadersOffset = 60;    // u32 e_lfanew

// IMAGE_NT_HEADERS64: signature, file header (20 bytes), optional header (240 bytes).
inline constexpr std::uint32_t kNtSignature = 0;            // u32 "PE\0\0"
inline constexpr std::uint32_t kNtSignatureValue = 0x00004550;
inline constexpr std::uint32_t kFileHeader = 4;
inline constexpr std::uint32_t kOptionalHeader = 24;
inline constexpr std::uint32_t kOptionalHeaderSize64 = 240;
inline constexpr std::uint32_t kNtHeadersSize = kOptionalHeader + kOptionalHeaderSize64;  // 264

// IMAGE_FILE_HEADER (from kFileHeader).
namespace file_header {
inline constexpr std::uint32_t kMachine = 0;                // u16
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
inline constexpr std::uint32_t kNumberOfSections = 2;       // u16
inline constexpr std::uint32_t kSizeOfOptionalHeader = 16;  // u16
inline constexpr std::uint32_t kCharacteristics = 18;       // u16
inline constexpr std::uint16_t kExecutableLargeAddressAware = 0x0022;
}  // namespace file_header

// IMAGE_OPTIONAL_HEADER64 (from kOptionalHeader).
namespace optional_header {
inline constexpr std::uint32_t kMagic = 0;                  // u16
inline constexpr std::uint16_t kMagicPe32Plus = 0x20B;
inline constexpr std::uint16_t kMagicPe32 = 0x10B;
inline constexpr std::uint32_t kImageBase = 24;             // u64
inline constexpr std::uint32_t kSectionAlignment = 32;      // u32
inline constexpr std::uint32_t kFileAlignment = 36;         // u32
inline constexpr std::uint32_t kSizeOfImage = 56;           // u32
inline constexpr std::uint32_t kSizeOfHeaders = 60;         // u32
inline constexpr std::uint32_t kSubsystem = 68;             // u16
inline constexpr std::uint16_t kSubsystemWindowsGui = 2;
inline constexpr std::uint32_t kNumberOfRvaAndSizes = 108;  // u32
inline constexpr std::uint32_t kDataDirectories = 112;      // 16 entries of (u32 RVA, u32 size)
inline constexpr std::uint32_t kDataDirectoryCount = 16;
inline constexpr std::uint32_t kDebugDirectoryIndex = 6;
inline constexpr std::uint32_t kDebugDirectory = kDataDirectories + 8 * kDebugDirectoryIndex;  // 160
}  // namespace optional_header

// IMAGE_DEBUG_DIRECTORY (28 bytes).
namespace debug_entry {
inline constexpr std::uint32_t kSize = 28;
inline constexpr std::uint32_t kType = 12;                  // u32
inline constexpr std::uint32_t kTypeCodeView = 2;
inline constexpr std::uint32_t kSizeOfData = 16;            // u32
inline constexpr std::uint32_t kAddressOfRawData = 20;      // u32 RVA
inline constexpr std::uint32_t kPointerToRawData = 24;      // u32 file offset
}  // namespace debug_entry

// CodeView RSDS record: signature, GUID, age, then the PDB path (NUL-terminated).
namespace codeview {
inline constexpr std::uint32_t kSignature = 0;              // u32 "RSDS"
inline constexpr std::uint32_t kGuid = 4;                   // 16 bytes
inline constexpr std::uint32_t kAge = 20;                   // u32
inline constexpr std::uint32_t kPdbPath = 24;
}  // namespace codeview

}  // namespace tirramund::sim::engine::pe
