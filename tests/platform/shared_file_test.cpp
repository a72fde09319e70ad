/*
 * Exercises creating, appending to, reading and replacing real files inside scratch directories.
 * The helpers write_file and read_file go through the functions under test, so the set-up and the
 * final checks depend on them as well. Each successful open hands back a stdio stream that the
 * caller must close. Creating and appending also report a FileError through an out parameter,
 * while reading signals failure by null alone. After a refused operation the tests read the
 * existing file again to see that its content is unchanged.
 */
#include "platform/shared_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::create_shared_for_writing;
using tirramund::platform::FileError;
using tirramund::platform::open_shared_for_appending;
using tirramund::platform::open_shared_for_reading;
using tirramund::platform::replace_file;

// The path must not exist yet, because creating refuses a name that is taken. The error starts as
// other, so finding none shows that success sets it. A failed check here ends only this helper,
// not the calling test.
void write_file(const fs::path& path, const std::string& content) {
    FileError error = FileError::other;
    std::FILE* file = create_shared_for_writing(path, error);
    ASSERT_EQ(error, FileError::none);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
    // Buffered bytes may reach the file only on closing, so a write error can first show up here.
    ASSERT_EQ(std::fclose(file), 0);
}

// Reads from the stream's current position, not from the start; the held reader below continues
// after its first three bytes.
std::string read_rest(std::FILE* file) {
    std::string content;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, got);
    return content;
}

std::string read_file(const fs::path& path) {
    std::FILE* file = open_shared_for_reading(path);
    // The marker makes a failed open differ from an empty file in the comparison.
    if (file == nullptr) return "<unopenable>";
    std::string content = read_rest(file);
    std::fclose(file);
    return content;
}

TEST(SharedFile, ReplaceOverAHeldReaderLeavesItTheOldContentWhole) {
    const ScratchDirectory scratch("shared-file");
    const fs::path target = scratch / "presentation-ack.txt";
    // 20003 bytes are more than stdio normally reads ahead, so part of the old content is still
    // unread when the file is replaced.
    const std::string old_content = "41\n" + std::string(20000, 'o');
    write_file(target, old_content);
    std::FILE* held = open_shared_for_reading(target);
    ASSERT_NE(held, nullptr);
    char first[3] = {};
    ASSERT_EQ(std::fread(first, 1, sizeof first, held), sizeof first);

    write_file(scratch / "presentation-ack.txt.tmp", "42\n");
    EXPECT_EQ(replace_file(scratch / "presentation-ack.txt.tmp", target), FileError::none);
    // The held stream stays on the old file while the name moves to the new one. Overwriting the
    // target in place would mix or shorten what is read here.
    EXPECT_EQ(std::string(first, sizeof first) + read_rest(held), old_content);
    std::fclose(held);
    EXPECT_EQ(read_file(target), "42\n");
    EXPECT_FALSE(fs::exists(scratch / "presentation-ack.txt.tmp"));
}

TEST(SharedFile, FailuresLeaveTheTargetAsItWas) {
    const ScratchDirectory scratch("shared-file");
    const fs::path target = scratch / "remote-poses.tsv";
    write_file(target, "kept\n");
    EXPECT_EQ(replace_file(scratch / "absent.tmp", target), FileError::not_found);
    EXPECT_EQ(read_file(target), "kept\n");
    EXPECT_EQ(open_shared_for_reading(scratch / "absent"), nullptr);
    FileError error = FileError::none;
    // A missing parent folder is reported, not created.
    EXPECT_EQ(create_shared_for_writing(scratch / "no folder" / "x.tmp", error), nullptr);
    EXPECT_EQ(error, FileError::not_found);
    // A new file is new: one already at the name, even a plain one, is refused and kept.
    EXPECT_EQ(create_shared_for_writing(target, error), nullptr);
    EXPECT_EQ(error, FileError::exists);
    EXPECT_EQ(read_file(target), "kept\n");
}

// What a hostile process may leave at a name the programs open. None of these opens may follow
// the link, wait on the pipe or take the folder: the outside file keeps its content and a dangling
// link's target is never created.
enum class Planted { link_to_outside, dangling_link, pipe, folder };

void plant(Planted kind, const fs::path& name, const fs::path& outside) {
    switch (kind) {
        case Planted::link_to_outside: fs::create_symlink(outside, name); break;
        // The link's target would lie beside the outside file, where the test can later check that
        // no open has created it.
        case Planted::dangling_link: fs::create_symlink(outside.parent_path() / "never-created", name); break;
        case Planted::pipe: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
        case Planted::folder: fs::create_directory(name); break;
    }
}

TEST(SharedFile, NoOpenFollowsALinkWaitsOnAPipeOrTakesAFolder) {
    struct Case {
        Planted kind;
        FileError creating;
        FileError appending;
    };
    // Creating answers exists whatever holds the name, while appending tells a link from other
    // things that are not plain files.
    const std::vector<Case> cases = {
        {Planted::link_to_outside, FileError::exists, FileError::link},
        {Planted::dangling_link, FileError::exists, FileError::link},
        {Planted::pipe, FileError::exists, FileError::not_regular},  // no reader: ENXIO at once
        {Planted::folder, FileError::exists, FileError::not_regular},
    };
    for (const Case& c : cases) {
        // A new directory per case, so the thing planted in the previous round does not occupy the
        // name.
        const ScratchDirectory scratch("shared-file");
        fs::create_directory(scratch / "outside");
        const fs::path outside = scratch / "outside" / "precious";
        write_file(outside, "outside\n");
        fs::create_directory(scratch / "run");
        const fs::path name = scratch / "run" / "local-pose.tsv";
        plant(c.kind, name, outside);
        SCOPED_TRACE(static_cast<int>(c.kind));

        // For the pipe, a blocking open would wait here for a writer that never comes and hang the
        // test.
        EXPECT_EQ(open_shared_for_reading(name), nullptr);
        FileError error = FileError::none;
        EXPECT_EQ(create_shared_for_writing(name, error), nullptr);
        EXPECT_EQ(error, c.creating);
        EXPECT_EQ(open_shared_for_appending(name, error), nullptr);
        EXPECT_EQ(error, c.appending);

        EXPECT_EQ(read_file(outside), "outside\n");
        EXPECT_FALSE(fs::exists(scratch / "outside" / "never-created"));
    }
}

TEST(SharedFile, AppendingCreatesAndExtendsAPlainFile) {
    const ScratchDirectory scratch("shared-file");
    const fs::path log = scratch / "bridge.log";
    // The first round creates the file and the second extends it; an open that truncates would
    // leave only "two\n".
    for (const char* line : {"one\n", "two\n"}) {
        FileError error = FileError::other;
        std::FILE* file = open_shared_for_appending(log, error);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(error, FileError::none);
        std::fputs(line, file);
        std::fclose(file);
    }
    EXPECT_EQ(read_file(log), "one\ntwo\n");
}

}  // namespace
