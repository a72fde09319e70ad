// Image identity, code identity and the game-thread and live-object checks against the stand-in
// game image laid out in real memory, intact and damaged on purpose.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "native/identity/code_identity.hpp"
#include "native/game/game_checks.hpp"
#include "native/identity/image_identity.hpp"
#include "native/identity/pinned_identity.hpp"
#include "platform/thread_id.hpp"
#include "sim/image/game_image.hpp"
#include "sim/image/object_arena.hpp"
#include "sim/world/world.hpp"

namespace {

namespace native = tirramund::native;
namespace sim = tirramund::sim;
namespace layout = native::layout;

// The stand-in's own function at the offset the module's table names.
sim::GameFunctionId stand_in_function(layout::GameFunctionId id) {
    const auto found = sim::GameImage::function_at(layout::game_function(id).rva);
    if (!found) throw std::logic_error("the stand-in has no function at the offset of " +
                                       std::string(layout::game_function(id).name));
    return *found;
}

// Reduces the check to "OK" or its message, so the tests can compare both as text. Exceptions
// other than std::runtime_error pass through and fail the test.
std::string identity_outcome(std::uintptr_t base) {
    try {
        native::check_image_identity(base);
        return "OK";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(StandInImage, PassesAndEachDamageFailsWithItsMessage) {
    sim::GameImage image;
    const native::GameImage record = native::check_image_identity(image.base());
    EXPECT_EQ(record.base, image.base());
    EXPECT_EQ(record.size, sim::kImageSize);

    const struct {
        sim::ImageDamage damage;
        std::string expected;
    } cases[] = {
        {sim::ImageDamage::other_build_guid, "ERROR: Tirramund build 5495393 RSDS identity required"},
        {sim::ImageDamage::age_2, "ERROR: Tirramund build 5495393 RSDS identity required"},
        {sim::ImageDamage::debug_directory_size_27, "ERROR: Tirramund build 5495393 RSDS identity required"},
        {sim::ImageDamage::debug_directory_size_4096, "ERROR: Tirramund build 5495393 RSDS identity required"},
        {sim::ImageDamage::image_too_small, "ERROR: full Tirramund image required"},
        {sim::ImageDamage::not_pe64, "ERROR: Tirramund PE64 image required"},
    };
    for (const auto& test : cases) {
        image.damage(test.damage);
        EXPECT_EQ(identity_outcome(image.base()), test.expected) << sim::image_damage_name(test.damage);
        // All cases share one image, so each damage has to be undone before the next. The "OK"
        // that follows proves the repair, so that the next message can only come from the next
        // damage.
        image.repair_headers();
        EXPECT_EQ(identity_outcome(image.base()), "OK");
    }
}

TEST(StandInImage, MainModuleLookupFindsThePublishedImage) {
    sim::GameImage image;
    // image_identity takes no address and looks up the main module itself, so the image has to be
    // published first.
    image.publish_as_main();
    EXPECT_EQ(native::image_identity().base, image.base());
}

TEST(CodeIdentity, IntactStandInMatchesEveryCheckedFunction) {
    sim::GameImage image;
    const native::GameImage record{image.base(), image.size()};
    // An empty text means that no function in the group differs; otherwise the text is the error
    // message of the one that does.
    EXPECT_TRUE(native::first_code_mismatch(record, native::hook_code_group()).empty());
    EXPECT_TRUE(native::first_code_mismatch(record, native::start_code_group()).empty());
    for (const auto& info : layout::kGameFunctions) {
        // A function with width 0 has no bytes to compare, and that must count as a failed match,
        // not as a trivially successful one.
        EXPECT_EQ(native::code_identity_matches(record, info.id), info.identity_width > 0) << info.name;
    }
}

TEST(CodeIdentity, APatchedPrologueFailsItsGroupWithTheGroupsMessage) {
    for (const auto group : {native::hook_code_group(), native::start_code_group()}) {
        for (const auto& entry : group) {
            const auto width = layout::game_function(entry.function).identity_width;
            // The first and last compared bytes mark both ends of the range: for a width of 16
            // these are offsets 0 and 15. Every function in a group needs a width above 0, since 0
            // - 1u would wrap round to a huge offset.
            for (const std::size_t offset : {std::size_t{0}, std::size_t{width - 1u}}) {
                // A new image for each patch leaves one altered byte at a time, so the message
                // must belong to this entry. The written value must differ from the pinned byte,
                // or nothing would have changed.
                sim::GameImage image;
                const native::GameImage record{image.base(), image.size()};
                image.patch_code(stand_in_function(entry.function), offset, 0xE9);
                EXPECT_EQ(native::first_code_mismatch(record, group), entry.mismatch_message)
                    << layout::game_function(entry.function).name << " at " << offset;
                EXPECT_THROW(native::require_code_identity(record, group), std::runtime_error);
            }
        }
    }
}

TEST(CodeIdentity, BytesPastTheWidthAndSlotSwapsDoNotCount) {
    sim::GameImage image;
    const native::GameImage record{image.base(), image.size()};
    const auto tick = layout::GameFunctionId::world_tick;
    // The compared bytes are 0 to width - 1, so the offset equal to the width is the first one
    // that no longer counts.
    image.patch_code(stand_in_function(tick), layout::game_function(tick).identity_width, 0x90);
    image.set_function_body(stand_in_function(tick), nullptr);  // what a detour on the stand-in changes
    EXPECT_TRUE(native::code_identity_matches(record, tick));
}

TEST(CodeIdentity, PendingRealValuesNeverMatch) {
    sim::GameImage image;
    const native::GameImage record{image.base(), image.size()};
    native::PinnedIdentity pending = native::pinned_identity();
    // Only the source marking changes in this copy; the bytes still agree with the image. The
    // refusals below therefore come from the marking alone, which keeps unconfirmed values from
    // ever approving code.
    for (auto& code : pending.game_code) code.source = native::PinnedSource::real_build_pending;
    EXPECT_EQ(native::first_code_mismatch(record, native::hook_code_group(), pending),
              "ERROR: original UWorld::Tick code identity required");
    EXPECT_EQ(native::first_code_mismatch(record, native::start_code_group(), pending),
              "ERROR: GetMemberCharacter code identity required");
    try {
        // This overload checks a single function and throws the message given by the caller, where
        // the group checks use the message stored with each entry.
        native::require_code_identity(record, layout::GameFunctionId::title_login,
                                      "ERROR: title login code identity required", pending);
        FAIL() << "pending title login identity matched";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ERROR: title login code identity required");
    }
}

TEST(CodeIdentity, ImageTooSmallForTheFunctionFails) {
    sim::GameImage image;
    // The record claims an image that ends four bytes into the function, although the memory
    // behind it is complete and its bytes are correct. The refusal has to come from comparing the
    // function's range with record.size.
    const native::GameImage record{image.base(), layout::game_function(layout::GameFunctionId::world_tick).rva + 4};
    EXPECT_FALSE(native::code_identity_matches(record, layout::GameFunctionId::world_tick));
}

TEST(GameChecks, GameThreadIsTheRecordedThreadOnceInitialised) {
    sim::GameImage image;
    const native::GameImage record{image.base(), image.size()};
    // No thread has been recorded yet, so even the thread that will become the game thread is
    // refused.
    EXPECT_FALSE(native::on_game_thread(record));
    sim::record_game_thread(image, tirramund::platform::current_thread_id());
    EXPECT_TRUE(native::on_game_thread(record));
    EXPECT_NO_THROW(native::require_game_thread(record));
    // Starts as true, so the false expected below must come from the call on the other thread. The
    // join makes that write visible before it is read.
    bool elsewhere = true;
    std::thread([&] { elsewhere = native::on_game_thread(record); }).join();
    EXPECT_FALSE(elsewhere);
    // Id recorded, but the engine has not marked it initialised.
    tirramund::sim::put<std::uint8_t>(image.address(layout::kGameThreadIdInitialisedRva), 0);
    EXPECT_FALSE(native::on_game_thread(record));
    try {
        native::require_game_thread(record);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ERROR: ExecuteInGameThread required");
    }
    std::uint32_t id = 0;
    // read_game_thread_id hands out the stored id although the flag is now clear, so its success
    // does not mean that the thread checks would pass.
    EXPECT_TRUE(native::read_game_thread_id(record, id));
    EXPECT_EQ(id, tirramund::platform::current_thread_id());
}

TEST(GameChecks, LiveObjectHasItsVirtualTableInsideTheImage) {
    sim::GameImage image;
    sim::ObjectArena objects(image);
    const native::GameImage record{image.base(), image.size()};
    const std::uintptr_t clan = objects.create("GCClan", 64);
    EXPECT_TRUE(native::is_live_uobject(record, clan));
    // allocate returns memory without a virtual table pointer into the image. The writes below put
    // chosen values in the first eight bytes, where a live object keeps that pointer.
    const std::uintptr_t plain = objects.allocate(64);
    EXPECT_FALSE(native::is_live_uobject(record, plain));
    // The accepted range runs from base up to, but not including, base + size. The end itself
    // fails, the last byte before it passes and base - 1 fails. Passing at size - 1 also shows
    // that the pointer needs no alignment.
    tirramund::sim::put<std::uintptr_t>(plain, image.base() + image.size());
    EXPECT_FALSE(native::is_live_uobject(record, plain));
    tirramund::sim::put<std::uintptr_t>(plain, image.base() + image.size() - 1);
    EXPECT_TRUE(native::is_live_uobject(record, plain));
    tirramund::sim::put<std::uintptr_t>(plain, image.base() - 1);
    EXPECT_FALSE(native::is_live_uobject(record, plain));
    // A retired object must stop counting as live even though the caller still holds its address,
    // so an address that passed once has to be checked again before later use.
    objects.retire(clan);
    EXPECT_FALSE(native::is_live_uobject(record, clan));
    // 0xFFFF is 65535, just below the lowest address that the Lua argument reader accepts. Such
    // values and null must give false without a fault.
    EXPECT_FALSE(native::is_live_uobject(record, 0xFFFF));
    EXPECT_FALSE(native::is_live_uobject(record, 0));
    try {
        // Uses the object retired above: the require form throws where is_live_uobject returns
        // false.
        native::require_live_uobject(record, clan);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ERROR: live clan UObject required");
    }
}

}  // namespace
