/*
 * Checks the watch on a real directory: it collects the names of changed files, and take_changes()
 * hands them over and empties the collection. The result answers by name through includes(), or
 * becomes unknown and then answers yes to every name. A watch sees only what happens after it was
 * built, so the tests write their starting files first or drain them with an extra take. Unknown
 * is the cautious answer, used when too many names pile up or the directory cannot be watched,
 * because a reader then reads once too often and misses nothing.
 */
#include "platform/directory_watch.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::DirectoryChanges;
using tirramund::platform::DirectoryWatch;

// Opening with "wb" creates the file or empties an existing one, so the same helper serves for
// creating and for rewriting. A failed ASSERT leaves only this helper; the calling test is marked
// as failed but goes on.
void write_file(const fs::path& path, const std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
    ASSERT_EQ(std::fclose(file), 0);
}

TEST(DirectoryWatch, AQuietDirectoryReportsNothingAndReadsNoFile) {
    const ScratchDirectory scratch("directory-watch");
    // Written before the watch exists, so its creation is not among the changes.
    write_file(scratch / "local-pose.tsv", "1\n");
    DirectoryWatch watch(scratch.path());
    ASSERT_TRUE(watch.watching());
    // Reading a file is no change.
    std::FILE* file = std::fopen((scratch / "local-pose.tsv").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_FALSE(watch.take_changes().any());
    EXPECT_FALSE(watch.take_changes().includes("local-pose.tsv"));
}

// Each way a writer changes a file names that file, once, and no other.
TEST(DirectoryWatch, EveryWayOfChangingAFileNamesIt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    // The rename case goes through a temporary name, the way a writer replaces a file in one step.
    // The final name has to be reported although no data was written under it.
    const Case cases[] = {
        {"created", [](const fs::path& run) { write_file(run / "stop.request", ""); }},
        {"replaced by rename",
         [](const fs::path& run) {
             write_file(run / "stop.request.native-tmp", "x");
             fs::rename(run / "stop.request.native-tmp", run / "stop.request");
         }},
        {"rewritten in place", [](const fs::path& run) { write_file(run / "stop.request", "again"); }},
        {"removed", [](const fs::path& run) { fs::remove(run / "stop.request"); }},
    };
    const ScratchDirectory scratch("directory-watch");
    write_file(scratch / "stop.request", "before");
    DirectoryWatch watch(scratch.path());
    ASSERT_TRUE(watch.watching());
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Makes every case start with the file present, whatever the one before it left behind.
        if (!fs::exists(scratch / "stop.request")) write_file(scratch / "stop.request", "");
        // Drops the events of the preparation, including a file just recreated above, so that the
        // checks see only what this case did.
        watch.take_changes();
        each.change(scratch.path());
        const DirectoryChanges changes = watch.take_changes();
        EXPECT_FALSE(changes.unknown());
        EXPECT_TRUE(changes.includes("stop.request"));
        EXPECT_FALSE(changes.includes("local-pose.tsv"));
        EXPECT_FALSE(watch.take_changes().any()) << "the changes were drained";
    }
}

// The reader's own writes beside the files it polls do not make those files look changed.
TEST(DirectoryWatch, OtherNamesDoNotCountForAPolledFile) {
    const ScratchDirectory scratch("directory-watch");
    DirectoryWatch watch(scratch.path());
    write_file(scratch / "remote-poses.tsv.bridge-tmp", "2\n");
    fs::rename(scratch / "remote-poses.tsv.bridge-tmp", scratch / "remote-poses.tsv");
    const DirectoryChanges changes = watch.take_changes();
    EXPECT_TRUE(changes.includes("remote-poses.tsv"));
    EXPECT_FALSE(changes.includes("local-pose.tsv"));
    EXPECT_FALSE(changes.includes("stop.request"));
}

TEST(DirectoryWatch, MoreNamesThanTheBoundMeanAnything) {
    const ScratchDirectory scratch("directory-watch");
    DirectoryWatch watch(scratch.path());
    // The loop includes the bound itself and so creates kMaxNames + 1 different names, one more
    // than are kept singly.
    for (std::size_t i = 0; i <= DirectoryChanges::kMaxNames; ++i) {
        write_file(scratch / ("remote-avatar-" + std::to_string(i) + ".bin"), "a");
    }
    const DirectoryChanges changes = watch.take_changes();
    EXPECT_TRUE(changes.unknown());
    // This file was never written. Once the names overflow the watch can no longer rule it out, so
    // the answer is yes. The next take is empty again, because an overflow passes with the take
    // that reports it.
    EXPECT_TRUE(changes.includes("local-pose.tsv"));
    EXPECT_FALSE(watch.take_changes().any());
}

// Where the system cannot tell, the answer is "anything", every time, so timed reads go on.
TEST(DirectoryWatch, AnUnwatchableOrLostDirectoryAnswersAnything) {
    const ScratchDirectory scratch("directory-watch");
    // Construction does not throw for a missing directory. The watch reports that it is not
    // watching, and unlike an overflow its unknown answer is not used up by taking it.
    DirectoryWatch missing(scratch / "no-such-run");
    EXPECT_FALSE(missing.watching());
    EXPECT_TRUE(missing.take_changes().includes("stop.request"));
    EXPECT_TRUE(missing.take_changes().unknown());

    write_file(scratch / "a-file", "");
    DirectoryWatch on_a_file(scratch / "a-file");
    EXPECT_FALSE(on_a_file.watching());

    fs::create_directory(scratch / "run");
    DirectoryWatch lost(scratch / "run");
    ASSERT_TRUE(lost.watching());
    // The watched directory itself goes away. The take that meets this answers unknown, and from
    // then on the watch counts as lost and keeps giving that answer.
    fs::remove(scratch / "run");
    EXPECT_TRUE(lost.take_changes().unknown());
    EXPECT_FALSE(lost.watching());
    EXPECT_TRUE(lost.take_changes().unknown());
}

TEST(DirectoryChanges, MergingKeepsEveryNameAndAnything) {
    DirectoryChanges first;
    first.add("local-pose.tsv");
    DirectoryChanges second;
    second.add("local-clock.tsv");
    // The same name stands in both sets, and merging has to cope with the duplicate.
    second.add("local-pose.tsv");
    first.merge(second);
    EXPECT_TRUE(first.includes("local-pose.tsv"));
    EXPECT_TRUE(first.includes("local-clock.tsv"));
    EXPECT_FALSE(first.includes("stop.request"));
    // Merging in "anything" wins over the single names, so a name that neither set held is now
    // included.
    first.merge(DirectoryChanges::anything());
    EXPECT_TRUE(first.includes("stop.request"));
}

}  // namespace
