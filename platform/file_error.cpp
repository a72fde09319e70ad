/*
 * Sorts C library error numbers into a few coarse kinds and gives each kind a fixed word made from
 * a string literal.
 */
#include "platform/file_error.hpp"

#include <cerrno>

namespace tirramund::platform {

std::string_view file_error_word(FileError error) {
    switch (error) {
        case FileError::none: return "none";
        case FileError::no_space: return "no_space";
        case FileError::permission: return "permission";
        case FileError::read_only: return "read_only";
        case FileError::not_found: return "not_found";
        case FileError::exists: return "exists";
        case FileError::link: return "link";
        case FileError::not_regular: return "not_regular";
        case FileError::busy: return "busy";
        case FileError::too_many_files: return "too_many_files";
        case FileError::io: return "io";
        case FileError::other: return "other";
    }
    return "other";
}

// Pass errno as saved right after the failure, since a later library call may overwrite it.
FileError file_error_from_errno(int code) {
    switch (code) {
        case 0: return FileError::other;  // a failure that left no number
        case ENOSPC: return FileError::no_space;
#ifdef EDQUOT
        case EDQUOT: return FileError::no_space;
#endif
        case EACCES:
        case EPERM: return FileError::permission;
        case EROFS: return FileError::read_only;
        // ENOTDIR means that a part of the path meant as a folder is something else, so the folder
        // asked for is not there.
        case ENOENT:
        case ENOTDIR: return FileError::not_found;
        case EEXIST: return FileError::exists;
#ifdef ELOOP
        case ELOOP: return FileError::link;
#endif
        // ENXIO comes from opening a pipe for writing without a reader, or a device file with no
        // device behind it.
        case EISDIR:
        case ENXIO: return FileError::not_regular;
        case EBUSY:
#ifdef ETXTBSY
        case ETXTBSY:
#endif
            return FileError::busy;
        case EMFILE:
        case ENFILE: return FileError::too_many_files;
        case EIO: return FileError::io;
        default: return FileError::other;
    }
}

}  // namespace tirramund::platform
