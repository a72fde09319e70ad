// The image identity check against small images in memory, one damage at a time.

#include "native/identity/image_identity.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "native/layout/game_layout.hpp"

namespace {

namespace layout = tirramund::native::layout;
using tirramund::native::check_image_identity;
using tirramund::native::GameImage;

constexpr std::uint32_t kLfanew = 0x80;
// The optional header follows the 4-byte PE signature and the 20-byte file header, which puts it
// at 0x98.
constexpr std::uint32_t kOptional = kLfanew + 24;
constexpr std::uint32_t kDebugRva = 0x400;
constexpr std::uint32_t kRecordRva = 0x800;
// Far larger than the 4096 bytes that SmallImage allocates. An RVA can therefore lie inside the
// claimed image and still have no memory behind it, so tests may only point the check at offsets
// below 0x1000 or at ones it must refuse without reading.
constexpr std::uint32_t kFullSize = 0x3A00000;

// Only the headers are real; SizeOfImage is just the number the check compares.
class SmallImage {
public:
    // Builds an image that passes, so that each case only has to apply its own damage. The debug
    // directory has one 28-byte entry of type 2, CodeView, which points to a 24-byte record with
    // the build's GUID and age 1.
    SmallImage() : bytes_(0x1000, 0) {
        put<std::uint16_t>(0, 0x5A4D);
        put<std::uint32_t>(60, kLfanew);
        put<std::uint32_t>(kLfanew, 0x4550);
        put<std::uint16_t>(kLfanew + 4, 0x8664);
        put<std::uint16_t>(kOptional, 0x20B);
        size_of_image(kFullSize);
        debug_directory(kDebugRva, 28);
        entry(0, 2, 24, kRecordRva);
        record(kRecordRva, layout::kBuildGuid, 1);
    }

    // Writes sizeof(T) bytes and does not check the offset. Name T for literals: a bare 0x14C
    // would be deduced as int and overwrite the two bytes after a 16-bit field. memcpy also allows
    // offsets that are not aligned for T.
    template <class T>
    void put(std::size_t offset, T value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }
    void size_of_image(std::uint32_t size) { put(kOptional + 56, size); }
    void debug_directory(std::uint32_t rva, std::uint32_t size) {
        // In a PE32+ optional header the data directories begin at 112 and take 8 bytes each.
        // Debug is number 6, so its RVA is at 112 + 48 = 160 and its size at 164.
        put(kOptional + 160, rva);
        put(kOptional + 164, size);
    }
    void entry(std::uint32_t index, std::uint32_t type, std::uint32_t data_size, std::uint32_t data_rva) {
        // Entries are always written relative to kDebugRva, even when a case has moved the
        // directory's RVA elsewhere. Entry 1 starts at 0x400 + 28 = 0x41C.
        const std::uint32_t at = kDebugRva + 28 * index;
        put(at + 12, type);
        put(at + 16, data_size);
        put(at + 20, data_rva);
    }
    // Layout of the record: signature at 0, GUID at 4, age at 20, 24 bytes in all, which is why
    // entries give 24 as their data size.
    void record(std::uint32_t rva, const std::array<std::uint8_t, 16>& guid, std::uint32_t age) {
        put<std::uint32_t>(rva, layout::kCodeViewSignature);
        std::memcpy(bytes_.data() + rva + 4, guid.data(), guid.size());
        put(rva + 20, age);
    }
    std::uintptr_t base() const { return reinterpret_cast<std::uintptr_t>(bytes_.data()); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Turns either result into one string, so the table can compare successes and failures alike. Only
// std::runtime_error is caught; any other exception type escapes and fails the test.
std::string outcome(const SmallImage& image) {
    try {
        const GameImage record = check_image_identity(image.base());
        return record.base == image.base() ? "OK " + std::to_string(record.size) : "wrong base";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

const std::string kPe64 = "ERROR: Tirramund PE64 image required";
const std::string kBuild = "ERROR: Tirramund build 5495393 RSDS identity required";
const std::string kFull = "ERROR: full Tirramund image required";

struct Case {
    const char* name;
    std::function<void(SmallImage&)> damage;
    std::string expected;
};

// Where a limit is tested, the cases sit right at it: debug sizes 27 and 4096 fail while 28 and
// 4095 pass. A size of 55 holds one whole 28-byte entry, and the remaining 27 bytes are ignored.
TEST(ImageIdentity, EachDamageGivesItsMessage) {
    const std::array<std::uint8_t, 16> other_guid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<Case> cases = {
        {"pinned build", [](SmallImage&) {}, "OK " + std::to_string(kFullSize)},
        {"no MZ", [](SmallImage& i) { i.put<std::uint16_t>(0, 0x4D5A); }, kPe64},
        {"e_lfanew 0", [](SmallImage& i) { i.put<std::uint32_t>(60, 0); }, kPe64},
        {"e_lfanew above 1 MiB", [](SmallImage& i) { i.put<std::uint32_t>(60, 0x100001); }, kPe64},
        {"no PE signature", [](SmallImage& i) { i.put<std::uint32_t>(kLfanew, 0x4551); }, kPe64},
        {"i386", [](SmallImage& i) { i.put<std::uint16_t>(kLfanew + 4, 0x14C); }, kPe64},
        {"PE32 magic", [](SmallImage& i) { i.put<std::uint16_t>(kOptional, 0x10B); }, kPe64},
        {"other build GUID", [&](SmallImage& i) { i.record(kRecordRva, other_guid, 1); }, kBuild},
        {"age 2", [](SmallImage& i) { i.record(kRecordRva, layout::kBuildGuid, 2); }, kBuild},
        {"no RSDS signature", [](SmallImage& i) { i.put<std::uint32_t>(kRecordRva, 0x53445351); }, kBuild},
        {"debug size 27", [](SmallImage& i) { i.debug_directory(kDebugRva, 27); }, kBuild},
        {"debug size 4096", [](SmallImage& i) { i.debug_directory(kDebugRva, 4096); }, kBuild},
        {"debug size 4095", [](SmallImage& i) { i.debug_directory(kDebugRva, 4095); }, "OK " + std::to_string(kFullSize)},
        {"debug directory at SizeOfImage", [](SmallImage& i) { i.debug_directory(kFullSize, 28); }, kBuild},
        {"debug directory past SizeOfImage",
         [](SmallImage& i) {
             // The directory would end at 0x41C, one byte past a SizeOfImage of 0x41B. This size
             // is also below the minimum, yet the build message is expected, so the directory
             // check comes before the size check.
             i.size_of_image(kDebugRva + 27);
             i.debug_directory(kDebugRva, 28);
         },
         kBuild},
        {"not CodeView", [](SmallImage& i) { i.entry(0, 1, 24, kRecordRva); }, kBuild},
        {"CodeView data too short", [](SmallImage& i) { i.entry(0, 2, 23, kRecordRva); }, kBuild},
        {"record too close to the end", [](SmallImage& i) { i.entry(0, 2, 24, kFullSize - 23); }, kBuild},
        {"record outside the image", [](SmallImage& i) { i.entry(0, 2, 24, kFullSize); }, kBuild},
        {"build record in the second entry",
         [](SmallImage& i) {
             i.debug_directory(kDebugRva, 56);
             // The first entry points to a valid record but has type 1, so it must be skipped by
             // type and the search must go on to the second.
             i.entry(0, 1, 24, kRecordRva);
             i.entry(1, 2, 24, kRecordRva);
         },
         "OK " + std::to_string(kFullSize)},
        {"another record after the build's",
         [&](SmallImage& i) {
             i.debug_directory(kDebugRva, 56);
             // The second record starts at 0x840, clear of the first, which ends at 0x818. A
             // foreign GUID there must not undo the match already found.
             i.entry(1, 2, 24, kRecordRva + 0x40);
             i.record(kRecordRva + 0x40, other_guid, 1);
         },
         "OK " + std::to_string(kFullSize)},
        {"partial second entry ignored",
         [](SmallImage& i) { i.debug_directory(kDebugRva, 55); }, "OK " + std::to_string(kFullSize)},
        {"image 56697013 bytes", [](SmallImage& i) { i.size_of_image(layout::kMinimumImageSizeExclusive); }, kFull},
        {"image 56697014 bytes", [](SmallImage& i) { i.size_of_image(layout::kMinimumImageSizeExclusive + 1); },
         "OK " + std::to_string(layout::kMinimumImageSizeExclusive + 1)},
        {"wrong build and too small",
         [](SmallImage& i) {
             // 0x2000 still covers the directory and the record, so age 2 is what breaks the build
             // check; its message wins over the one for size.
             i.size_of_image(0x2000);
             i.record(kRecordRva, layout::kBuildGuid, 2);
         },
         kBuild},
    };
    for (const auto& test : cases) {
        // A new image for each case keeps damage from adding up.
        SmallImage image;
        test.damage(image);
        EXPECT_EQ(outcome(image), test.expected) << test.name;
    }
}

TEST(ImageIdentity, UnreadableMemoryIsNotAnImage) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    const auto base = reinterpret_cast<std::uintptr_t>(mapping);
    // Mapping two pages and giving back the second guarantees a readable page directly followed by
    // an unmapped one.
    ASSERT_EQ(munmap(reinterpret_cast<void*>(base + page), page), 0);
    // NT headers running into the unmapped page.
    std::memcpy(mapping, "MZ", 2);
    // With 4096-byte pages the headers start at 3996 and have 100 bytes left, while the signature,
    // file header and PE32+ optional header need 264.
    const auto lfanew = static_cast<std::uint32_t>(page - 100);
    std::memcpy(static_cast<char*>(mapping) + 60, &lfanew, 4);
    EXPECT_THROW(
        {
            try {
                check_image_identity(base);
            } catch (const std::runtime_error& error) {
                // EXPECT_THROW sees only the exception's type, so the message is compared here and
                // the exception is then thrown on.
                EXPECT_EQ(error.what(), kPe64);
                throw;
            }
        },
        std::runtime_error);
    munmap(mapping, page);
    EXPECT_THROW(check_image_identity(0), std::runtime_error);
    // This base has no readable byte at all, not even the MZ signature; an exception is expected
    // here, not a fault.
    EXPECT_THROW(check_image_identity(base + page), std::runtime_error);
}

}  // namespace
