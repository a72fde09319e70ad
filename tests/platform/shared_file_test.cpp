#include "platform/shared_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::open_shared_for_reading;
using tirramund::platform::open_shared_for_writing;
using tirramund::platform::replace_file;

void write_file(const fs::path& path, const std::string& content) {
    std::FILE* file = open_shared_for_writing(path);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
    ASSERT_EQ(std::fclose(file), 0);
}

std::string read_rest(std::FILE* file) {
    std::string content;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, got);
    return content;
}

std::string read_file(const fs::path& path) {
    std::FILE* file = open_shared_for_reading(path);
    if (file == nullptr) return "<unopenable>";
    std::string content = read_rest(file);
    std::fclose(file);
    return content;
}

TEST(SharedFile, ReplaceOverAHeldReaderLeavesItTheOldContentWhole) {
    const ScratchDirectory scratch("shared-file");
    const fs::path target = scratch / "presentation-ack.txt";
    const std::string old_content = "41\n" + std::string(20000, 'o');
    write_file(target, old_content);
    std::FILE* held = open_shared_for_reading(target);
    ASSERT_NE(held, nullptr);
    char first[3] = {};
    ASSERT_EQ(std::fread(first, 1, sizeof first, held), sizeof first);

    write_file(scratch / "presentation-ack.txt.tmp", "42\n");
    EXPECT_TRUE(replace_file(scratch / "presentation-ack.txt.tmp", target));
    EXPECT_EQ(std::string(first, sizeof first) + read_rest(held), old_content);
    std::fclose(held);
    EXPECT_EQ(read_file(target), "42\n");
    EXPECT_FALSE(fs::exists(scratch / "presentation-ack.txt.tmp"));
}

TEST(SharedFile, FailuresLeaveTheTargetAsItWas) {
    const ScratchDirectory scratch("shared-file");
    const fs::path target = scratch / "remote-poses.tsv";
    write_file(target, "kept\n");
    EXPECT_FALSE(replace_file(scratch / "absent.tmp", target));
    EXPECT_EQ(read_file(target), "kept\n");
    EXPECT_EQ(open_shared_for_reading(scratch / "absent"), nullptr);
    EXPECT_EQ(open_shared_for_writing(scratch / "no folder" / "x.tmp"), nullptr);
}

}  // namespace
