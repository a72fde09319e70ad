// Loaded-module lookup, exact-name symbols with the POSIX spelling of '@', module paths and file
// digests.

#include "platform/module_lookup.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sha256.hpp"
#include "tests/scratch_directory.hpp"

namespace {

using namespace tirramund::platform;

// Needs a system where the test process itself already maps libc.so.6. The handle check is fatal
// because everything after it works on that handle.
TEST(ModuleLookup, FindsALoadedModuleByItsNameOnly) {
    ModuleHandle libc = find_loaded_module("libc.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(find_module_symbol(libc, "getpid"), nullptr);
    EXPECT_EQ(find_module_symbol(libc, "no_such_symbol_here"), nullptr);
    const std::string path = module_file_path(libc);
    EXPECT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

TEST(ModuleLookup, NeverLoadsAModule) {
    EXPECT_EQ(find_loaded_module("libtirramund-not-loaded.so"), nullptr);
    EXPECT_EQ(find_loaded_module("UE4SS.dll"), nullptr);
    EXPECT_EQ(find_loaded_module(""), nullptr);
    // A null handle yields a null symbol and an empty path.
    EXPECT_EQ(find_module_symbol(nullptr, "getpid"), nullptr);
    EXPECT_TRUE(module_file_path(nullptr).empty());
}

// Each '@' becomes one '$', so "@@" turns into "$$" and the length stays the same. Other
// characters, the leading '?' included, pass through.
TEST(ModuleLookup, PosixSpellingReplacesEveryAt) {
    EXPECT_EQ(posix_symbol_spelling("?is_integer@Lua@LuaMadeSimple@RC@@QEBA_NH@Z"),
              "?is_integer$Lua$LuaMadeSimple$RC$$QEBA_NH$Z");
    EXPECT_EQ(posix_symbol_spelling("plain"), "plain");
}

class Sha256File : public ::testing::Test {
protected:
    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file. The digest is therefore taken from complete content.
    std::string write(const std::string& name, const std::string& content) {
        const auto path = directory / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // Must stay declared before directory: members are initialised in declaration order, and
    // directory copies the path from scratch.
    const ScratchDirectory scratch{"sha"};
    const std::filesystem::path directory = scratch.path();
};

// Two lower-case digits per byte, high half first: 0xba gives 'b' (11), then 'a' (10).
std::string hex(const Sha256Digest& digest) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

TEST_F(Sha256File, KnownDigests) {
    auto digest = sha256_file(write("abc", "abc"));
    ASSERT_TRUE(digest);
    EXPECT_EQ(hex(*digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    digest = sha256_file(write("empty", ""));
    ASSERT_TRUE(digest);
    EXPECT_EQ(hex(*digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Bytes in memory give the same digests.
    EXPECT_EQ(hex(sha256_bytes("abc").value()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(sha256_bytes("").value()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(Sha256File, FilesLongerThanOneReadAndOneByteApart) {
    // Three full chunks and 17 bytes more, so the reading has to loop and finish with a short
    // read.
    std::string content(3 * kSha256ReadChunk + 17, '\0');
    // The pattern repeats every 251 bytes, so chunks that are swapped or read twice change the
    // digest unless the chunk size is a multiple of 251.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
    unsigned char expected[32];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), expected, &length, EVP_sha256(), nullptr);
    const auto digest = sha256_file(write("long", content));
    ASSERT_TRUE(digest);
    EXPECT_TRUE(std::equal(digest->begin(), digest->end(), expected));
    EXPECT_EQ(sha256_bytes(content), digest);

    // Flips one bit in the second chunk; a digest taken over the first chunk alone would not
    // notice.
    content[kSha256ReadChunk + 5] ^= 1;
    const auto other = sha256_file(write("long2", content));
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *digest);
}

// Linux lets a directory be opened for reading and fails only at the read, so that failure must
// not pass for the end of an empty file.
TEST_F(Sha256File, MissingFileOrDirectoryGivesNothing) {
    EXPECT_FALSE(sha256_file((directory / "missing").string()));
    EXPECT_FALSE(sha256_file(directory.string()));
}

}  // namespace
