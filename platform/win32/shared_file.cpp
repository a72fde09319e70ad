#include "platform/shared_file.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/windows_api.hpp"

namespace tirramund::platform {
namespace {

// The C runtime's own opens share reading and writing but not deleting, and a handle without
// delete sharing makes every rename over its file fail.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::FILE* as_stream(HANDLE file, int descriptor_flags, const char* mode) {
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), descriptor_flags);
    if (descriptor == -1) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, mode);
    if (stream == nullptr) _close(descriptor);  // closes the handle as well
    return stream;
}

// FILE_RENAME_INFO as the extended rename class (Windows 10 1607 and later) reads it: a flags word
// where the older class has its replace flag. Spelled out so no particular SDK version is needed.
struct RenameInformation {
    DWORD flags;
    HANDLE root_directory;
    DWORD name_bytes;
    WCHAR name[1];
};
static_assert(sizeof(RenameInformation) == sizeof(FILE_RENAME_INFO));
static_assert(offsetof(RenameInformation, root_directory) == offsetof(FILE_RENAME_INFO, RootDirectory));
static_assert(offsetof(RenameInformation, name) == offsetof(FILE_RENAME_INFO, FileName));
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
// Replaces the target even while others hold it open (sharing delete): they keep the old file.
constexpr DWORD kRenamePosixSemantics = 0x2;

bool rename_over_open_target(const std::filesystem::path& source, const std::filesystem::path& target) {
    HANDLE file = CreateFileW(source.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const std::wstring& name = target.native();
    // The buffer's size already counts one character, which holds the name's terminating null.
    std::vector<std::max_align_t> buffer(
        (sizeof(RenameInformation) + name.size() * sizeof(WCHAR) + sizeof(std::max_align_t) - 1) /
        sizeof(std::max_align_t));
    auto* information = new (buffer.data()) RenameInformation{};
    information->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    information->name_bytes = static_cast<DWORD>(name.size() * sizeof(WCHAR));
    std::memcpy(reinterpret_cast<unsigned char*>(information) + offsetof(RenameInformation, name), name.c_str(),
                (name.size() + 1) * sizeof(WCHAR));
    const BOOL renamed =
        SetFileInformationByHandle(file, kFileRenameInfoEx, information,
                                   static_cast<DWORD>(sizeof(RenameInformation) + information->name_bytes));
    CloseHandle(file);
    return renamed != FALSE;
}

}  // namespace

std::FILE* open_shared_for_reading(const std::filesystem::path& path) {
    return as_stream(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr),
                     _O_RDONLY | _O_BINARY, "rb");
}

std::FILE* open_shared_for_writing(const std::filesystem::path& path) {
    return as_stream(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr),
                     _O_WRONLY | _O_BINARY, "wb");
}

bool replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    // Older systems and file systems without the extended rename (FAT, many network shares, Wine)
    // refuse it; the plain replacing rename works there whenever no one holds the target open.
    if (rename_over_open_target(source, target)) return true;
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace tirramund::platform
