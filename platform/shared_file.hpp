#pragma once
// Whole files that another process polls while this one replaces them (and the other way round).
// Every open shares reading, writing and deleting with every other opener, so a reader never
// stands in the way of a writer renaming a new file over the one it is reading: the reader keeps
// the content it opened, later opens see the new file.
//
// The other side may be hostile: no open here follows a link at the name it is given, none blocks
// (a pipe at the name does not wait for a writer), and only plain files are read or appended to.

#include <cstdio>
#include <filesystem>

#include "platform/file_error.hpp"

namespace tirramund::platform {

// Opens an existing plain file to read in binary mode. Null when it is missing, cannot be opened,
// is a link, or is anything but a plain file (a folder, pipe or device).
std::FILE* open_shared_for_reading(const std::filesystem::path& path);

// Creates a new file to write in binary mode. Fails, without touching anything, when any entry,
// a link included, already has the name; null then, with the kind of failure in error.
std::FILE* create_shared_for_writing(const std::filesystem::path& path, FileError& error);

// Opens a plain file to append to in binary mode, creating it when missing. Null, with the kind
// of failure in error, when it cannot be opened or the name holds a link or anything but a plain file.
std::FILE* open_shared_for_appending(const std::filesystem::path& path, FileError& error);

// Renames source over target, replacing an existing target in one step (a link at target is
// replaced itself, never what it points to). On Windows the target may be held open by readers
// that share deleting (as the opens above do) where the file system allows replacing an open file;
// elsewhere such a reader makes the rename fail and the target stays whole.
FileError replace_file(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tirramund::platform
