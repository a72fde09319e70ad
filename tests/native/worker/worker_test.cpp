// The file worker against a real temporary run directory, one cycle at a time with an injected clock.

#include "native/worker/file_worker.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/bone_snapshot.hpp"
#include "exchange/bot_resources.hpp"
#include "exchange/bots.hpp"
#include "exchange/clock_control.hpp"
#include "exchange/file_names.hpp"
#include "exchange/presentation_event.hpp"
#include "exchange/record_stream.hpp"
#include "exchange/remote_nameplates.hpp"
#include "exchange/remote_owners.hpp"
#include "exchange/remote_poses.hpp"
#include "exchange/test_command.hpp"
#include "tests/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
namespace names = tirramund::exchange::file_names;
using namespace std::chrono_literals;
using tirramund::exchange::Bytes;
using tirramund::exchange::PresentationEvent;
using tirramund::native::FileWorker;
using tirramund::native::SharedState;

// Nanoseconds in a millisecond. The tests hand cycle() nanoseconds, so cycle(20 * kMs) is a cycle
// at 20,000,000 ns, or 20 ms.
constexpr std::int64_t kMs = 1'000'000;

// count_retry has no object to keep a count in, so the count is global and SetUp puts it back to
// zero before each fixture test.
int g_retries = 0;
void count_retry(std::string_view) { ++g_retries; }

// The sound name is derived from the sequence, so events with different sequences also differ in
// their text: 3 gives "step_3", 4 gives "step_4".
PresentationEvent sound_event(std::uint64_t sequence, std::uint32_t member = 4) {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = member;
    event.kind = tirramund::exchange::PresentationKind::sound_cue;
    event.sound_name = "step_" + std::to_string(sequence);
    return event;
}

// Puts an event in the form the outgoing queue holds: sequence and member in the open, the event
// itself already encoded. The tests later compare the worker's output file with stream_of() over
// the same events.
tirramund::native::QueuedEvent queued(const PresentationEvent& event) {
    return {event.sequence, event.member, tirramund::exchange::encode_presentation_event(event)};
}

// Built from an iterator range, so zero bytes inside the stream survive. A construction from a C
// string would stop at the first one.
std::string stream_of(const std::vector<PresentationEvent>& events) {
    const Bytes bytes = tirramund::exchange::write_record_stream(events);
    return {bytes.begin(), bytes.end()};
}

// The member is written inside the blob as well as in the file name the test chooses, and the
// worker publishes only where the two agree. Passing a different member here makes a blob that
// decodes but is ignored.
std::string avatar_blob(std::uint32_t member, std::uint64_t sequence = 77) {
    tirramund::exchange::BoneSnapshot snapshot;
    snapshot.sequence = sequence;
    snapshot.member = member;
    snapshot.skeleton = 5;
    snapshot.bones.resize(2);
    const Bytes bytes = tirramund::exchange::encode_bone_snapshot(snapshot);
    return {bytes.begin(), bytes.end()};
}

// Players are numbered from 2 in list order, so {7, 9} gives player 2 to member 7 and player 3 to
// member 9. An empty list gives a table without poses, which is how a test makes a member leave.
std::string pose_lines(const std::vector<std::uint32_t>& members) {
    std::vector<tirramund::exchange::RemotePose> poses;
    std::uint32_t player = 2;
    for (std::uint32_t member : members) {
        tirramund::exchange::RemotePose remote;
        remote.player = player++;
        remote.pose.sequence = 10;
        remote.pose.member = member;
        remote.pose.location = {1, 2, 3};
        poses.push_back(remote);
    }
    return tirramund::exchange::format_remote_poses(poses);
}

class FileWorkerTest : public ::testing::Test {
protected:
    // The directory reaches the worker through the shared state and not its constructor, so a test
    // can change it between cycles. cycle() runs on the test's own thread, so a test lets go of
    // this mutex before it calls cycle().
    void SetUp() override {
        g_retries = 0;
        std::lock_guard lock(shared_.mutex);
        shared_.run_directory = run_;
    }
    fs::path file(std::string_view name) const { return run_ / fs::path(name); }
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the next
    // cycle finds the whole content. An existing file is truncated first.
    void put(std::string_view name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    // A missing file gives an empty string just as an empty file does. Where the difference
    // matters, a test has to check that the file exists as well.
    std::string get(std::string_view name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Moves the write time back from the file clock's present. This is separate from the time
    // passed to cycle(), so a file can become old while the injected clock advances by only 20 ms.
    void age(std::string_view name, std::chrono::seconds by) const {
        fs::last_write_time(file(name), fs::file_time_type::clock::now() - by);
    }
    template <class Edit>
    void edit(Edit change) {
        std::lock_guard lock(shared_.mutex);
        change(shared_);
    }

    // Members are initialised in this order, and run_ and worker_ both use one declared before
    // them. Destruction runs the other way, so the worker goes before the state it was given and
    // the scratch directory goes last.
    const ScratchDirectory scratch_{"worker"};
    const fs::path run_ = scratch_.path();
    SharedState shared_;
    FileWorker worker_{shared_, &count_retry};
};

TEST(FileWorkerWithoutRunDirectory, CreatesNoFile) {
    const ScratchDirectory cwd("worker");
    const fs::path previous = fs::current_path();
    fs::current_path(cwd.path());  // a file named relative to nothing would land here
    SharedState shared;
    {
        std::lock_guard lock(shared.mutex);
        // Three different kinds of output are pending, so the worker has something to write and
        // the directory does not stay empty merely for lack of content.
        shared.status_text = "queued";
        shared.local_pose_text = "1\t2\t0\t0\t0\t0\t0\t0\t0\n";
        shared.presentation_log_queue.push_back("line\n");
    }
    FileWorker worker(shared, &count_retry);
    worker.cycle(0);
    worker.cycle(200 * kMs);
    // The current directory belongs to the whole process, so it is put back before the check and
    // before the scratch directory goes out of scope.
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(cwd.path()));
}

TEST_F(FileWorkerTest, PublishesAnAvatarOnlyForPosedMembersWithAValidFile) {
    put(names::kRemotePoses, pose_lines({7, 9}));
    put(names::remote_avatar(7), avatar_blob(7));
    put(names::remote_avatar(9), avatar_blob(8));   // names another member: ignored
    put(names::remote_avatar(11), avatar_blob(11)); // valid, but member 11 has no pose
    worker_.cycle(0);
    std::lock_guard lock(shared_.mutex);
    // Member 9 keeps its pose although its avatar is refused, so two poses stand beside one
    // avatar.
    ASSERT_EQ(shared_.remote_poses.size(), 2u);
    ASSERT_EQ(shared_.remote_avatars.size(), 1u);
    EXPECT_EQ(shared_.remote_avatars.begin()->first, 7u);
    EXPECT_EQ(shared_.remote_avatars.begin()->second.member, 7u);
}

// Unchanged remote files are not decoded again; what is published must still follow every change of
// their bytes (same size, same second), and a member that leaves the poses and comes back.
TEST_F(FileWorkerTest, RemoteAvatarsAndPresentationFollowEveryChangeOfTheirBytes) {
    // Returns the sequence of member 7's avatar and that of the first received event, with 0 for
    // one that is absent. The sequences used in this test are all above 0, so the two cases cannot
    // be confused.
    const auto published = [this] {
        std::lock_guard lock(shared_.mutex);
        const auto avatar = shared_.remote_avatars.find(7);
        return std::pair<std::uint64_t, std::uint64_t>{
            avatar == shared_.remote_avatars.end() ? 0 : avatar->second.sequence,
            shared_.received_presentation.empty() ? 0 : shared_.received_presentation.front().sequence};
    };
    put(names::kRemotePoses, pose_lines({7}));
    put(names::remote_avatar(7), avatar_blob(7, 77));
    put(names::kRemotePresentation, stream_of({sound_event(3, 7)}));
    worker_.cycle(0);
    // The files are unchanged in this second cycle, yet both values must still be published.
    // Skipping the decoding must not leave the shared state empty.
    worker_.cycle(20 * kMs);
    EXPECT_EQ(published(), (std::pair<std::uint64_t, std::uint64_t>{77, 3}));

    // Going from 77 to 78 leaves the size alone, and the write time is not pushed ahead as in the
    // animal state tests. Neither can be relied on to show this change.
    put(names::remote_avatar(7), avatar_blob(7, 78));
    put(names::kRemotePresentation, stream_of({sound_event(4, 7)}));
    worker_.cycle(40 * kMs);
    EXPECT_EQ(published(), (std::pair<std::uint64_t, std::uint64_t>{78, 4}));

    put(names::remote_avatar(7), "TRB1 torn");
    worker_.cycle(60 * kMs);
    EXPECT_EQ(published().first, 0u) << "a blob that no longer decodes is not replaced by the old one";

    // The new blob arrives while member 7 has no pose, so nothing is published for it. When the
    // pose returns, 79 must appear: a result remembered from before the absence would be 78 or
    // older.
    put(names::remote_avatar(7), avatar_blob(7, 79));
    put(names::kRemotePoses, pose_lines({}));
    worker_.cycle(80 * kMs);
    EXPECT_EQ(published().first, 0u);
    put(names::kRemotePoses, pose_lines({7}));
    worker_.cycle(100 * kMs);
    EXPECT_EQ(published().first, 79u);
}

// Each file the worker reads is taken up to its own size limit and ignored one byte past it. The
// content is valid and padded to the size with bytes its reader skips.
TEST_F(FileWorkerTest, EachReadIsCappedAtItsOwnLimit) {
    namespace ex = tirramund::exchange;
    struct Case {
        std::string_view name;
        std::string content;
        std::size_t cap;
        // The filler depends on the format: newlines make blank lines, spaces trail the last
        // field, and zero bytes follow the last record of a stream.
        char padding;
        // Tells from the shared state whether the file was taken. Each sample holds a value that
        // differs from what an ignored file leaves behind, such as id 5 or sleep_sharing set, or
        // the check would pass either way.
        bool (*seen)(const SharedState&);
    };
    const std::string presentation = stream_of({sound_event(3, 8)});
    const Case cases[] = {
        {names::kRemotePoses, pose_lines({7}), ex::kRemotePosesReadCap, '\n',
         [](const SharedState& s) { return !s.remote_poses.empty(); }},
        {names::kRemoteNameplates, "7\tBodvar\n", ex::kNameplatesReadCap, '\n',
         [](const SharedState& s) { return !s.nameplates.empty(); }},
        {names::kRemoteMeteorSites, "0a\t1\n", ex::kMeteorSitesReadCap, '\n',
         [](const SharedState& s) { return !s.remote_meteor_sites.empty(); }},
        {names::kRemoteOwners, "owners-v1\n7\n", ex::kRemoteOwnersReadCap, '\n',
         [](const SharedState& s) { return s.remote_owners_valid; }},
        {names::kTestCommand, "5\tkey\t0.5\tW\n", ex::kTestCommandReadCap, ' ',
         [](const SharedState& s) { return s.test_command.id == 5; }},
        {names::kClockControl, "1\t1\t0\t0\t0\t0\t0\n", ex::kClockControlReadCap, ' ',
         [](const SharedState& s) { return s.clock_control.sleep_sharing; }},
        {names::kBots, "5 6\n", ex::kBotsReadCap, ' ', [](const SharedState& s) { return !s.bots.empty(); }},
        {names::kBotResources, "berry\t1\t2\n", ex::kBotResourcesReadCap, '\n',
         [](const SharedState& s) { return !s.bot_resources.empty(); }},
        {names::kRemotePresentation, presentation, ex::kRemotePresentationReadCap, '\0',
         [](const SharedState& s) { return !s.received_presentation.empty(); }},
        {names::kRetiredItems, presentation, ex::kRetiredItemsReadCap, '\0',
         [](const SharedState& s) { return !s.received_retired_items.empty(); }},
    };
    std::int64_t now = 0;
    for (const Case& item : cases) {
        // The two sizes run in this order over the same shared state. At the limit the content is
        // published, and one byte more must make it vanish again, so an ignored file also clears
        // what the previous cycle had read.
        for (const std::size_t size : {item.cap, item.cap + 1}) {
            std::string content = item.content;
            content.resize(size, item.padding);
            put(item.name, content);
            // Retired items are appended to a list and not replaced by each read. Without this the
            // item read at the limit would still be there when the oversized file is checked.
            edit([](SharedState& s) { s.received_retired_items.clear(); });
            worker_.cycle(now);
            now += 1000 * kMs;  // the retired items are read once a second
            std::lock_guard lock(shared_.mutex);
            EXPECT_EQ(item.seen(shared_), size == item.cap) << item.name << " of " << size << " bytes";
        }
        fs::remove(file(item.name));
    }
}

TEST_F(FileWorkerTest, AcknowledgementTrimsTheQueueFrontUpToItsSequence) {
    struct Case {
        const char* what;
        std::optional<std::string> ack_file;
        std::size_t left;
    };
    const Case cases[] = {
        {"third event acknowledged", "30", 1},
        {"zero", "0", 4},
        {"missing", std::nullopt, 4},
        {"garbage", "thirty", 4},
    };
    for (const Case& item : cases) {
        edit([](SharedState& s) {
            s.outgoing_events.clear();
            for (std::uint64_t sequence : {10, 20, 30, 40}) {
                s.outgoing_events.push_back(queued(sound_event(sequence)));
            }
        });
        std::error_code ignored;
        // Removes the acknowledgement of the previous case. Otherwise the "missing" case would
        // still find the "0" written just before it and test the same thing twice.
        fs::remove(file(names::kPresentationAck), ignored);
        if (item.ack_file) put(names::kPresentationAck, *item.ack_file);
        // Every case runs at time 0, and the acknowledgement is still read each time, so this read
        // does not wait for a period to pass.
        worker_.cycle(0);
        std::lock_guard lock(shared_.mutex);
        EXPECT_EQ(shared_.outgoing_events.size(), item.left) << item.what;
        // With 30 acknowledged, 10, 20 and 30 leave the queue and 40 stays. Checking the front
        // shows that the oldest were dropped and not merely three of the four.
        if (item.left == 1) {
            EXPECT_EQ(shared_.outgoing_events.front().sequence, 40u);
        }
    }
}

TEST_F(FileWorkerTest, LocalPresentationHoldsTheUnacknowledgedQueueOldestFirst) {
    edit([](SharedState& s) {
        for (std::uint64_t sequence : {10, 20, 30}) s.outgoing_events.push_back(queued(sound_event(sequence)));
    });
    put(names::kPresentationAck, "10");
    worker_.cycle(0);
    // The stream is written from the queue taken before the acknowledgement was applied.
    EXPECT_EQ(get(names::kLocalPresentation), stream_of({sound_event(10), sound_event(20), sound_event(30)}));
    worker_.cycle(10 * kMs);
    // Event 10 was removed from the queue during the first cycle, so it is the second one that
    // writes the file without it. A reader can therefore see an acknowledged event for one cycle
    // longer.
    EXPECT_EQ(get(names::kLocalPresentation), stream_of({sound_event(20), sound_event(30)}));
}

TEST_F(FileWorkerTest, UnchangedAnimalStatesAreReadOnceAndChangesWaitForThePeriod) {
    put(names::kRemoteAnimalStates, stream_of({sound_event(1), sound_event(2)}));
    worker_.cycle(0);
    // The first number counts reads of the whole file, the second the records gathered so far.
    // Reading the same two records again would show as 2 and 4 in place of 1 and 2.
    auto count = [&] {
        std::lock_guard lock(shared_.mutex);
        return std::pair(shared_.animal_snapshot_count, shared_.received_animal_states.size());
    };
    EXPECT_EQ(count(), std::pair(std::uint64_t{1}, std::size_t{2}));
    // Fifty cycles, 20 ms apart. Since 20 divides 100, the last of them falls exactly on a
    // multiple of the read period, which fixes the time from which the next period is counted.
    for (std::int64_t t = 20; t <= 1000; t += 20) worker_.cycle(t * kMs);
    EXPECT_EQ(count(), std::pair(std::uint64_t{1}, std::size_t{2})) << "unchanged: read once";

    put(names::kRemoteAnimalStates, stream_of({sound_event(3)}));
    // The write time is pushed a second ahead so that the change shows even where the file
    // system's clock is too coarse to tell two quick writes apart.
    fs::last_write_time(file(names::kRemoteAnimalStates), fs::file_time_type::clock::now() + 1s);
    worker_.cycle(1010 * kMs);  // the 100 ms read last ran at 1000 ms
    EXPECT_EQ(count().first, 1u);
    // Exactly 100 ms after the last read is already due. The new record joins the two that nobody
    // has taken, which makes three.
    worker_.cycle(1100 * kMs);
    EXPECT_EQ(count(), std::pair(std::uint64_t{2}, std::size_t{3})) << "appended";
}

// A new start in the same run directory clears what the last run received; the file still holds the
// host's animal table, so the new run must get it again although the file did not change.
TEST_F(FileWorkerTest, ANewStartReadsTheUnchangedAnimalStatesAgain) {
    put(names::kRemoteAnimalStates, stream_of({sound_event(1), sound_event(2)}));
    worker_.cycle(0);
    edit([](SharedState& s) { s.clear_buffers(); });  // what native start does
    worker_.cycle(100 * kMs);
    std::lock_guard lock(shared_.mutex);
    // The count is 1 and not 2 because clear_buffers() also resets the counter. A 0 here would
    // mean the worker still took the file as known and the new run never got the table.
    EXPECT_EQ(shared_.animal_snapshot_count, 1u);
    EXPECT_EQ(shared_.received_animal_states.size(), 2u);
}

TEST_F(FileWorkerTest, AnOversizedAnimalStatesFileIsIgnoredNotCountedAsASnapshot) {
    std::string stream = stream_of({sound_event(1)});
    // One valid record, then zero bytes up to one byte past the limit. Only the size can be the
    // reason for ignoring it.
    stream.resize(tirramund::exchange::kRemoteAnimalStatesReadCap + 1, '\0');
    put(names::kRemoteAnimalStates, stream);
    worker_.cycle(0);
    auto count = [&] {
        std::lock_guard lock(shared_.mutex);
        return shared_.animal_snapshot_count;
    };
    EXPECT_EQ(count(), 0u);
    // Cutting off a single filler byte brings the same stream exactly to the limit, so the two
    // halves of the test differ in nothing else that matters.
    stream.resize(tirramund::exchange::kRemoteAnimalStatesReadCap);
    put(names::kRemoteAnimalStates, stream);
    fs::last_write_time(file(names::kRemoteAnimalStates), fs::file_time_type::clock::now() + 1s);
    worker_.cycle(100 * kMs);
    EXPECT_EQ(count(), 1u) << "at the cap it is read";
}

TEST_F(FileWorkerTest, AnUnchangedStatusTextIsNotRewritten) {
    edit([](SharedState& s) { s.status_text = "queued"; });
    worker_.cycle(0);
    EXPECT_EQ(get(names::kNativeStatus), "queued\n");
    // Makes the file a minute old, so that a rewrite would move its time by a clear margin. Two
    // writes within milliseconds might otherwise carry the same time.
    age(names::kNativeStatus, 60s);
    // The time is read back and not computed, because the file system may round the value it was
    // given.
    const auto written = fs::last_write_time(file(names::kNativeStatus));
    worker_.cycle(20 * kMs);
    worker_.cycle(40 * kMs);
    EXPECT_EQ(fs::last_write_time(file(names::kNativeStatus)), written);

    edit([](SharedState& s) { s.status_text = "active\nlocal_member=4"; });
    worker_.cycle(60 * kMs);
    EXPECT_EQ(get(names::kNativeStatus), "active\nlocal_member=4\n");
    // New text goes through a temporary file that is renamed over the real one, so after a
    // finished write no temporary may remain.
    EXPECT_FALSE(fs::exists(run_ / "native-status.txt.native-tmp"));
}

TEST_F(FileWorkerTest, EmptyTextIsWrittenOnlyToReplaceContent) {
    worker_.cycle(0);
    EXPECT_FALSE(fs::exists(file(names::kLocalPose)));
    edit([](SharedState& s) { s.local_pose_text = "5\t4\t1\t2\t3\t0\t0\t0\t0\n"; });
    worker_.cycle(20 * kMs);
    EXPECT_EQ(get(names::kLocalPose), "5\t4\t1\t2\t3\t0\t0\t0\t0\n");
    // Clearing the text must empty the file but not delete it. In the first cycle there was no
    // content to replace, so no file was made at all.
    edit([](SharedState& s) { s.local_pose_text.clear(); });
    worker_.cycle(40 * kMs);
    ASSERT_TRUE(fs::exists(file(names::kLocalPose)));
    EXPECT_EQ(get(names::kLocalPose), "");
}

TEST_F(FileWorkerTest, AFailedWriteIsRetriedNextCycle) {
    fs::create_directory(file(names::kClanRoster));  // the rename over a directory fails
    edit([](SharedState& s) { s.clan_roster_text = "4\t100\t1\t2\t0\t1\n"; });
    worker_.cycle(0);
    EXPECT_TRUE(fs::is_directory(file(names::kClanRoster)));
    fs::remove(file(names::kClanRoster));
    // The roster text has not changed since the failed attempt. It is written now only because the
    // worker does not count a failed write as done; otherwise the rule that skips unchanged text
    // would hold it back for good.
    worker_.cycle(20 * kMs);
    EXPECT_EQ(get(names::kClanRoster), "4\t100\t1\t2\t0\t1\n");
    EXPECT_EQ(g_retries, 0) << "a failed write is not a failed cycle";
}

TEST_F(FileWorkerTest, StaleControlFilesReadAsNothing) {
    tirramund::exchange::ClockControl control;
    control.mode = tirramund::exchange::ClockMode::client;
    control.sleep_sharing = true;
    control.host_clock_value = 1234;
    put(names::kClockControl, tirramund::exchange::format_clock_control(control));
    put(names::kRemoteOwners, "owners-v1\n7\n9\n");
    worker_.cycle(0);
    {
        std::lock_guard lock(shared_.mutex);
        EXPECT_EQ(shared_.clock_control, control);
        EXPECT_TRUE(shared_.remote_owners_valid);
        EXPECT_EQ(shared_.remote_owners, (std::set<std::uint32_t>{7, 9}));
    }
    // Only the write times change, not the contents, and the injected clock moves by 20 ms. The
    // age of the file alone makes it stale.
    age(names::kClockControl, 5s);
    age(names::kRemoteOwners, 11s);
    worker_.cycle(20 * kMs);
    std::lock_guard lock(shared_.mutex);
    EXPECT_EQ(shared_.clock_control, tirramund::exchange::ClockControl{}) << "5 s old: all zero";
    // The two files go stale differently: the clock control falls back to its defaults, while the
    // owner set stays and only its flag drops. Code that uses remote_owners has to look at the
    // flag first.
    EXPECT_FALSE(shared_.remote_owners_valid);
    EXPECT_EQ(shared_.remote_owners, (std::set<std::uint32_t>{7, 9})) << "a stale owner file keeps the last set";
}

TEST_F(FileWorkerTest, RetiredItemsAreReadEverySecondAndAppended) {
    put(names::kRetiredItems, stream_of({sound_event(1)}));
    worker_.cycle(0);
    worker_.cycle(500 * kMs);
    auto retired = [&] {
        std::lock_guard lock(shared_.mutex);
        return shared_.received_retired_items.size();
    };
    EXPECT_EQ(retired(), 1u);
    // The file is the same, and its one record is added a second time. Unlike the animal states,
    // these are read again each period whether or not they changed, so the list can hold
    // duplicates.
    worker_.cycle(1000 * kMs);
    EXPECT_EQ(retired(), 2u) << "appended for the game thread to take";
    put(names::kRetiredItems, "");
    worker_.cycle(2000 * kMs);
    EXPECT_EQ(retired(), 2u) << "an empty file appends nothing";
}

TEST_F(FileWorkerTest, PendingListsKeepTheNewestRecordsOfOneFullFile) {
    // Nobody takes them while the adapter does not run; each read must not make them grow for ever.
    const auto limits = std::pair(tirramund::native::kReceivedAnimalStatesLimit,
                                  tirramund::native::kReceivedRetiredItemsLimit);
    // Makes count events with consecutive sequences from first, so the first and last sequence of
    // a list show which records were dropped.
    auto events = [](std::uint64_t first, std::size_t count) {
        std::vector<PresentationEvent> list;
        for (std::size_t i = 0; i < count; ++i) list.push_back(sound_event(first + i));
        return list;
    };
    // Both lists are filled exactly to their limits, so each record of the next read has to push
    // out one old record.
    put(names::kRemoteAnimalStates, stream_of(events(1, limits.first)));
    put(names::kRetiredItems, stream_of(events(1, limits.second)));
    worker_.cycle(0);
    put(names::kRemoteAnimalStates, stream_of(events(1001, 3)));
    fs::last_write_time(file(names::kRemoteAnimalStates), fs::file_time_type::clock::now() + 1s);
    put(names::kRetiredItems, stream_of(events(9001, 2)));
    // 1000 ms is late enough for both the 100 ms and the one-second read. Animal states 1 to 3
    // give way to 1001 to 1003, so the front is 4; retired items 1 and 2 give way to 9001 and
    // 9002, so the front is 3.
    worker_.cycle(1000 * kMs);
    std::lock_guard lock(shared_.mutex);
    EXPECT_EQ(shared_.animal_snapshot_count, 2u);
    ASSERT_EQ(shared_.received_animal_states.size(), limits.first);
    EXPECT_EQ(shared_.received_animal_states.front().sequence, 4u) << "the oldest three gave way";
    EXPECT_EQ(shared_.received_animal_states.back().sequence, 1003u);
    ASSERT_EQ(shared_.received_retired_items.size(), limits.second);
    EXPECT_EQ(shared_.received_retired_items.front().sequence, 3u);
    EXPECT_EQ(shared_.received_retired_items.back().sequence, 9002u);
}

TEST_F(FileWorkerTest, ReadsPublishEveryCycleAndLogLinesAreAppended) {
    put(names::kAssignedMember, "12");
    put(names::kBots, "5 6\n");
    put(names::kRemotePresentation, stream_of({sound_event(3, 8)}));
    // The log already has a line, which shows that queued lines go after existing content and do
    // not replace it.
    put(names::kPresentationLog, "old\n");
    edit([](SharedState& s) { s.presentation_log_queue = {"first\n", "second\n"}; });
    worker_.cycle(0);
    {
        std::lock_guard lock(shared_.mutex);
        EXPECT_EQ(shared_.assigned_member, 12u);
        EXPECT_EQ(shared_.bots, (std::vector<std::uint32_t>{5, 6}));
        ASSERT_EQ(shared_.received_presentation.size(), 1u);
        // The worker takes the lines out of the queue, so a later cycle does not append them
        // again.
        EXPECT_TRUE(shared_.presentation_log_queue.empty());
    }
    EXPECT_EQ(get(names::kPresentationLog), "old\nfirst\nsecond\n");

    // A file that disappears must reset its value: the member becomes 0 and the received events
    // go, and neither keeps its last state.
    fs::remove(file(names::kAssignedMember));
    put(names::kBots, "5 5\n");  // a repeat: no bots
    fs::remove(file(names::kRemotePresentation));
    worker_.cycle(20 * kMs);
    std::lock_guard lock(shared_.mutex);
    EXPECT_EQ(shared_.assigned_member, 0u);
    EXPECT_TRUE(shared_.bots.empty());
    EXPECT_TRUE(shared_.received_presentation.empty());
}

TEST_F(FileWorkerTest, AnotherRunDirectoryIsReadAndWrittenFromTheNextCycle) {
    put(names::kRemoteAnimalStates, stream_of({sound_event(1)}));
    edit([](SharedState& s) {
        s.status_text = "queued";
        s.clan_roster_text = "11\tAda\n";
    });
    worker_.cycle(0);

    const ScratchDirectory other("worker");
    fs::copy_file(file(names::kRemoteAnimalStates), other / names::kRemoteAnimalStates);
    // A copied file would get a write time of its own. Giving it the original's leaves the
    // directory as the only difference the worker could notice.
    fs::last_write_time(other / names::kRemoteAnimalStates, fs::last_write_time(file(names::kRemoteAnimalStates)));
    edit([&](SharedState& s) {
        s.run_directory = other.path();
        s.status_text = "queued title login";
    });
    // 100 ms after the first cycle, so that the timed read of the animal states is due again.
    worker_.cycle(100 * kMs);
    {
        std::lock_guard lock(shared_.mutex);
        EXPECT_EQ(shared_.animal_snapshot_count, 2u) << "same write time, other directory: read again";
    }
    EXPECT_EQ(get(names::kNativeStatus), "queued\n") << "the old directory is left alone";
    // get() looks in the fixture's own run directory, so the files of the other one are opened
    // directly.
    std::ifstream in(other / names::kNativeStatus);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "queued title login\n");
    std::ifstream roster(other / names::kClanRoster);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(roster), {}), "11\tAda\n")
        << "an unchanged text is still written into the new directory";
}

}  // namespace
