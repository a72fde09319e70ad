#pragma once
// Why a file operation failed, as a kind coarse enough to report once: a full disk stays one
// "no_space" however many writes it refuses.

#include <string_view>

namespace tirramund::platform {

enum class FileError {
    none,
    no_space,        // the disk or a quota is full
    permission,      // access denied
    read_only,       // the file system is mounted read-only
    not_found,       // the folder is missing
    exists,          // something, a link included, already has the name
    link,            // a link where a plain file must be
    not_regular,     // a folder, pipe or device where a plain file must be
    busy,            // held by another opener
    too_many_files,  // out of descriptors or handles
    io,              // the device failed
    other,
};

// The kind as one snake_case word ("no_space"); "none" for success.
std::string_view file_error_word(FileError error);

// The kind of a C library error number, as a failed stream write or close leaves it in errno.
FileError file_error_from_errno(int code);

}  // namespace tirramund::platform
