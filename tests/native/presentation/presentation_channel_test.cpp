// The presentation channel's own rules: sequences, the bounded outgoing queue, the log lines and
// their queue, the applied-sequence table, world object keys and their cache, the catalogue text.

#include "native/presentation/presentation_channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/presentation_event.hpp"
#include "native/presentation/presentation_catalog.hpp"
#include "native/presentation/presentation_log.hpp"
#include "native/presentation/world_object_key.hpp"

namespace {

namespace native = tirramund::native;
namespace exchange = tirramund::exchange;
using exchange::PresentationEvent;
using exchange::PresentationKind;

// record_bytes is the size of the record alone; the queue's byte bound also counts a length prefix
// for each event.
native::QueuedEvent queued(std::uint64_t sequence, std::size_t record_bytes) {
    return {sequence, 12, exchange::Bytes(record_bytes, 0x41)};
}

TEST(EventSequence, GrowsInOneMicrosecondAndWhenTheClockStepsBack) {
    native::EventSequence sequence;
    // The steps share one state, so their order matters. The result is the clock value if that is
    // higher than the last sequence, otherwise the last sequence plus one: after 1002, a clock of
    // 10 gives 1003.
    EXPECT_EQ(native::next_event_sequence(sequence, 1000), 1000u);
    EXPECT_EQ(native::next_event_sequence(sequence, 1000), 1001u) << "same microsecond";
    EXPECT_EQ(native::next_event_sequence(sequence, 1000), 1002u);
    EXPECT_EQ(native::next_event_sequence(sequence, 10), 1003u) << "clock stepped back";
    EXPECT_EQ(native::next_event_sequence(sequence, 5000), 5000u);
}

TEST(OutgoingQueue, SixtyFifthEventDropsExactlyTheOldest) {
    std::deque<native::QueuedEvent> queue;
    // The return value is the number of events dropped. 64 events of 20 + 4 bytes are only 1536
    // bytes, so the count limit is what acts here and not the byte limit.
    for (std::uint64_t s = 1; s <= 64; ++s) EXPECT_EQ(native::enqueue_bounded(queue, queued(s, 20)), 0u);
    EXPECT_EQ(native::enqueue_bounded(queue, queued(65, 20)), 1u);
    ASSERT_EQ(queue.size(), 64u);
    // New events go to the back and drops come from the front, so the front is the oldest
    // survivor.
    EXPECT_EQ(queue.front().sequence, 2u);
    EXPECT_EQ(queue.back().sequence, 65u);
}

TEST(OutgoingQueue, ByteBoundDropsAsManyOldestAsNeeded) {
    std::deque<native::QueuedEvent> queue;
    // Ten events of 4000 + 4 bytes: 40040.
    for (std::uint64_t s = 1; s <= 10; ++s) native::enqueue_bounded(queue, queued(s, 4000));
    // 7996 + 4 more makes 48040: the oldest goes, 44036 stay.
    EXPECT_EQ(native::enqueue_bounded(queue, queued(11, 7996)), 1u);
    EXPECT_EQ(queue.front().sequence, 2u);
    // 8188 + 4 more makes 52228; one drop leaves 48224, still above, so two go.
    EXPECT_EQ(native::enqueue_bounded(queue, queued(12, 8188)), 2u);
    // After the two drops 44220 bytes remain: seven events of 4004, one of 8000 and one of 8192.
    std::size_t total = 0;
    // The prefix has to be added here because the limit covers it too; the records alone would
    // come to 44184.
    for (const auto& event : queue) total += event.record.size() + native::kRecordLengthPrefixBytes;
    EXPECT_LE(total, native::kOutgoingByteLimit);
    EXPECT_EQ(queue.back().sequence, 12u);
}

TEST(PresentationLog, LinesByKindInTheirExactWords) {
    PresentationEvent sound;
    sound.sequence = 17;
    sound.member = 12;
    sound.kind = PresentationKind::sound_cue;
    sound.sound_name = "Play_Step";

    PresentationEvent combat;
    combat.sequence = 18;
    combat.member = 12;
    combat.kind = PresentationKind::combat_event;
    combat.combat.phase = 2;
    combat.combat.target = 40;
    combat.combat.outcome = 3;
    // The log line shows this as 12.3457, six significant digits.
    combat.combat.health = 12.3456789f;

    PresentationEvent recruit;
    recruit.sequence = 19;
    recruit.member = 12;
    recruit.kind = PresentationKind::recruitment_confirmation;
    recruit.recruitment.recruit = 30;
    recruit.recruitment.player = 12;

    PresentationEvent equipment;
    equipment.sequence = 20;
    equipment.member = 12;
    equipment.kind = PresentationKind::equipment_snapshot;
    // Only slot 0 is filled. The others must still appear in the line, as an empty definition and
    // key around the colon, and the child on the back as 0.
    equipment.equipment.slots[0].item_definition = "Stick";
    equipment.equipment.slots[0].item_key = "p1f";
    equipment.equipment.child_in_front = 14;

    struct Case {
        const PresentationEvent* event;
        // The status goes into the line as given, so a failure can carry its reason after the
        // fixed words, as the last case does.
        std::string_view status;
        std::string line;
    };
    const Case cases[] = {
        {&sound, native::presentation_words::kSent, "17\tотправка\tпримат=12\tзвук=Play_Step\n"},
        {&combat, native::presentation_words::kApplied,
         "18\tприменено\tпримат=12\tбой=2\tцель=40\tисход=3\tздоровье=12.3457\n"},
        {&recruit, native::presentation_words::kRecruitmentConfirmed,
         "19\tвступление подтверждено\tпримат=12\tвступление=30\tигрок_примат=12\n"},
        {&equipment, "ошибка применения equipment_waiting_release",
         "20\tошибка применения equipment_waiting_release\tпримат=12\tслот0=Stick:p1f\tслот1=:\tслот2=:"
         "\tдетёныш_спина=0\tдетёныш_спереди=14\n"},
    };
    // The whole line is compared, including the tabs between fields and the closing newline.
    for (const Case& item : cases) EXPECT_EQ(native::presentation_log_line(*item.event, item.status), item.line);
}

TEST(PresentationLog, QueueDropsNewLinesWhileFull) {
    std::vector<std::string> queue;
    // The lines are numbered from 0, so a last line of 255 means the limit is 256.
    for (std::size_t i = 0; i < native::kPresentationLogQueueLimit; ++i) {
        EXPECT_TRUE(native::offer_log_line(queue, std::to_string(i) + "\n"));
    }
    // Unlike the outgoing event queue, a full log queue refuses the new line and keeps the old
    // ones; false reports the loss.
    EXPECT_FALSE(native::offer_log_line(queue, "late\n"));
    EXPECT_EQ(queue.size(), native::kPresentationLogQueueLimit);
    EXPECT_EQ(queue.back(), "255\n");
}

TEST(AppliedSequences, OnlyAHigherSequenceOfTheSameMemberAndKindIsNew) {
    native::AppliedSequences applied;
    PresentationEvent event;
    event.sequence = 50;
    event.member = 12;
    event.kind = PresentationKind::sound_cue;
    EXPECT_TRUE(native::is_unapplied(applied, event));
    // Asking does not record anything. Only this call makes sequence 50 count as applied, so the
    // same question has a different answer before and after it.
    native::record_applied(applied, event);
    EXPECT_FALSE(native::is_unapplied(applied, event)) << "an equal sequence is ignored";
    PresentationEvent other_kind = event;
    // The sequence is still 50, but sequences are tracked for each kind, so one for a sound does
    // not block an equipment snapshot.
    other_kind.kind = PresentationKind::equipment_snapshot;
    EXPECT_TRUE(native::is_unapplied(applied, other_kind));
    PresentationEvent later = event;
    later.sequence = 51;
    EXPECT_TRUE(native::is_unapplied(applied, later));
}

TEST(WorldObjectKey, FormsByPathAndCreationTime) {
    const std::string sixteen = "/Game/A:Persist.";  // 16 characters
    // Guards the literal: with another length the first case would no longer sit on the boundary.
    ASSERT_EQ(sixteen.size(), native::kShortPathMaxCharacters);
    const std::string spawned = "/Game/Maps/Valley.Valley:PersistentLevel.Stick_C_3";
    const std::string streamed = "/Game/Maps/Valley.Valley:Cave.Stick_C_3";
    struct Case {
        const char* what;
        std::string path;
        float created;
        char form;
    };
    const Case cases[] = {
        {"16 characters", sixteen, 100.0f, 'p'},
        {"spawned after start", spawned, 10.02f, 'n'},
        {"created at start", spawned, 10.01f, 'p'},
        {"another level", streamed, 100.0f, 'p'},
    };
    for (const Case& item : cases) {
        // The start time is 10, so 10.02 counts as created later and 10.01 still as created at the
        // start. A short path or another level gives the 'p' form even for an object created at
        // 100.
        const std::string key = native::path_key(item.path, item.created, 10.0f, 12, 1234567);
        ASSERT_FALSE(key.empty()) << item.what;
        EXPECT_EQ(key[0], item.form) << item.what;
    }
    // An empty path gives an empty key, even for an object created long after the start.
    EXPECT_EQ(native::path_key("", 100.0f, 0.0f, 12, 1), "");
    // FNV-1a of "a" is af63dc4c8601ec8c.
    EXPECT_EQ(native::placed_key("a"), "paf63dc4c8601ec8c");
    // The two numbers are written in decimal, and the hash is the same one the placed form uses.
    EXPECT_EQ(native::spawned_key(12, 1234567, "a"), "n12-1234567-af63dc4c8601ec8c");
    // The four words are padded to eight hexadecimal digits each, while the trailing number is
    // hexadecimal without padding: 26 becomes 1a.
    EXPECT_EQ(native::registry_key({0x1, 0xABCDEF01, 0, 0x10}, 26), "d00000001abcdef010000000000000010-1a");
}

TEST(WorldObjectKey, CacheBindsOneKeyToOneObject) {
    native::ObjectKeyCache cache;
    native::bind_object_key(cache, 0x1000, "pa");
    native::bind_object_key(cache, 0x2000, "pb");
    EXPECT_EQ(native::bound_object(cache, "pa"), 0x1000u);
    // Object 0x2000 already had "pb" and key "pa" already had object 0x1000. The new pair must
    // remove both old links, or a lookup would return a stale partner in one direction.
    native::bind_object_key(cache, 0x2000, "pa");  // the key moves to another object
    EXPECT_EQ(native::bound_object(cache, "pa"), 0x2000u);
    // 0 stands for "no object", both for a key that lost its object and for one never bound.
    EXPECT_EQ(native::bound_object(cache, "pb"), 0u) << "the object's earlier key is gone";
    EXPECT_FALSE(cache.key_of_object.contains(0x1000)) << "the key's earlier object is gone";
    EXPECT_EQ(native::bound_object(cache, "unknown"), 0u);
}

TEST(PresentationCatalog, EmptyAndTheSixtyNearest) {
    EXPECT_EQ(native::catalog_text({}), "");
    std::vector<native::CatalogItem> items;
    for (int i = 0; i < 70; ++i) {
        native::CatalogItem item;
        // The distances run from 700 down to 10, so the items arrive farthest first and the
        // nearest-first order has to come from sorting.
        item.distance = static_cast<float>(70 - i) * 10.0f;
        item.definition = "Stone";
        item.key = "p" + std::to_string(i);
        item.actor = 4096 + static_cast<std::uintptr_t>(i);
        item.location = {item.distance, 0, 0};
        item.path = "/Game/Stone" + std::to_string(i);
        items.push_back(item);
    }
    items[1].distance = items[0].distance = 5.5f;  // a tie, decided by the line text ("p0" < "p1")
    const std::string text = native::catalog_text(items);
    std::vector<std::string> lines;
    // Relies on a newline after the last line too: that is what brings start to text.size() and
    // ends the loop.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines[0], "5.5\tStone\tp0\t4096\t700\t0\t0\t/Game/Stone0");
    // Only the first ten characters are compared, up to the tab before the key.
    EXPECT_EQ(lines[1].substr(0, 10), "5.5\tStone\t");
    EXPECT_EQ(lines[2].substr(0, 3), "10\t") << "then nearest first";
    EXPECT_EQ(lines[59].substr(0, 4), "580\t") << "the ten farthest are left out";
}

}  // namespace
