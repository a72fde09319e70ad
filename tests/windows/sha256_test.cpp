// The win32 SHA-256 (bcrypt) of whole files and of bytes in memory: known digests across the read
// size, a non-ASCII path, and paths that give no digest.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sha256.hpp"
#include "tests/windows/check.hpp"
#include "tests/windows/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::kSha256ReadChunk;
using tirramund::platform::Sha256Digest;
using tirramund::platform::sha256_bytes;
using tirramund::platform::sha256_file;
using tirramund::windows_tests::Checks;
using tirramund::windows_tests::in_scratch_directory;

// High half of the byte first, so 0xBA becomes "ba", matching the lowercase digests in the table.
std::string hex(const Sha256Digest& digest) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// u8string() gives UTF-8 whatever the system's code page; string() converts through that code page
// and could fail on the Cyrillic file name. The copy only changes the character type.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The period 251 does not divide the read size: 65536 % 251 = 25, so a second read starts with 25,
// not 0. A chunk that is repeated, lost or hashed from a wrong offset therefore changes the
// digest.
std::string counting_bytes(std::size_t size) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i % 251);
    return content;
}

struct DigestCase {
    const wchar_t* file_name;
    std::string content;
    const char* digest;
};

void check_known_digests(Checks& checks, const fs::path& root) {
    // The digests are constants for contents of exactly 65536 and 65537 bytes; a new read size
    // needs new digests, and this stops the build until they are replaced.
    static_assert(kSha256ReadChunk == 65536, "the expected digests below are of one read and one byte more");
    // The last case takes 15 full reads and a rest of 1000000 - 983040 = 16960 bytes.
    const DigestCase cases[] = {
        {L"empty.bin", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {L"\u0434\u0430\u0439\u0434\u0436\u0435\u0441\u0442 abc.bin", "abc",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {L"one read.bin", counting_bytes(kSha256ReadChunk),
         "4b640d85ab3ba30fd02c9fc9db4a8928f416322ad27022ea58a65aaee68a4df2"},
        {L"one read and a byte.bin", counting_bytes(kSha256ReadChunk + 1),
         "237356e18b503616912abb8ffaed3a72591e397d4ac294c4637917d48a3f529d"},
        {L"million a.bin", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const DigestCase& c : cases) {
        const fs::path path = root / c.file_name;
        {
            // Binary mode matters because counting_bytes contains the value 10, which text mode
            // would write as two bytes. The inner scope closes the stream, so everything is on
            // disk before the file is hashed.
            std::ofstream out(path, std::ios::binary);
            out << c.content;
        }
        const auto digest = sha256_file(utf8(path));
        if (!TIRRAMUND_CHECK(checks, digest.has_value())) continue;
        // The size names the failing case, since all the cases share this one check.
        if (!TIRRAMUND_CHECK(checks, hex(*digest) == c.digest)) std::printf("%zu bytes\n", c.content.size());
        // The same content hashed from memory must agree with the file's digest.
        const auto in_memory = sha256_bytes(c.content);
        if (TIRRAMUND_CHECK(checks, in_memory.has_value())) TIRRAMUND_CHECK(checks, hex(*in_memory) == c.digest);
    }
}

void check_no_digest(Checks& checks, const fs::path& root) {
    fs::create_directories(root / L"folder");
    // A missing file, a folder and a name whose bytes FF FE are not UTF-8 are among the paths that
    // must give no digest rather than the digest of no data.
    const std::string paths[] = {utf8(root / L"missing.bin"), utf8(root / L"folder"), "",
                                 utf8(root) + "\\\xff\xfe.bin"};
    for (const std::string& path : paths) TIRRAMUND_CHECK(checks, !sha256_file(path).has_value());
}

}  // namespace

int main() {
    Checks checks;
    in_scratch_directory(checks, L"tirramund digest", [&](const fs::path& root) {
        check_known_digests(checks, root);
        check_no_digest(checks, root);
    });
    return checks.finish();
}
