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

FileError file_error_from_windows(DWORD code) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return FileError::no_space;
        case ERROR_ACCESS_DENIED: return FileError::permission;
        case ERROR_WRITE_PROTECT: return FileError::read_only;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return FileError::not_found;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return FileError::exists;
        case ERROR_CANT_ACCESS_FILE:
        case ERROR_CANT_RESOLVE_FILENAME: return FileError::link;
        case ERROR_DIRECTORY: return FileError::not_regular;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return FileError::busy;
        case ERROR_TOO_MANY_OPEN_FILES: return FileError::too_many_files;
        case ERROR_CRC:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE: return FileError::io;
        default: return FileError::other;
    }
}

// Opening with FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it points to;
// this then refuses it. Other reparse points (a cloud file's placeholder, say) are plain files.
FileError plain_file_error(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK) return FileError::not_regular;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) == FALSE) {
        return file_error_from_windows(GetLastError());
    }
    if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileError::not_regular;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag.ReparseTag)) {
        return FileError::link;
    }
    return FileError::none;
}

// Takes a freshly opened handle into a stream if it is a plain file; closes it otherwise.
std::FILE* as_stream(HANDLE file, int descriptor_flags, const char* mode, FileError& error) {
    if (file == INVALID_HANDLE_VALUE) {
        error = file_error_from_windows(GetLastError());
        return nullptr;
    }
    error = plain_file_error(file);
    if (error != FileError::none) {
        CloseHandle(file);
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), descriptor_flags);
    if (descriptor == -1) {
        error = FileError::too_many_files;
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, mode);
    if (stream == nullptr) {
        error = FileError::too_many_files;
        _close(descriptor);  // closes the handle as well
    }
    return stream;
}

constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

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
    // A link swapped in at source is renamed itself, never the file it points to.
    HANDLE file = CreateFileW(source.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING, kOpenFlags,
                              nullptr);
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
    FileError ignored = FileError::none;
    return as_stream(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, kOpenFlags, nullptr),
                     _O_RDONLY | _O_BINARY, "rb", ignored);
}

std::FILE* create_shared_for_writing(const std::filesystem::path& path, FileError& error) {
    // CREATE_NEW refuses any entry at the name; with the reparse flag a dangling link counts too.
    return as_stream(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, kOpenFlags, nullptr),
                     _O_WRONLY | _O_BINARY, "wb", error);
}

std::FILE* open_shared_for_appending(const std::filesystem::path& path, FileError& error) {
    return as_stream(CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS, kOpenFlags, nullptr),
                     _O_WRONLY | _O_APPEND | _O_BINARY, "ab", error);
}

FileError replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    // Older systems and file systems without the extended rename (FAT, many network shares, Wine)
    // refuse it; the plain replacing rename works there whenever no one holds the target open.
    if (rename_over_open_target(source, target)) return FileError::none;
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE) return FileError::none;
    return file_error_from_windows(GetLastError());
}

}  // namespace tirramund::platform
