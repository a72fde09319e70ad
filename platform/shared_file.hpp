#pragma once
// Whole files that another process polls while this one replaces them (and the other way round).
// Every open shares reading, writing and deleting with every other opener, so a reader never
// stands in the way of a writer renaming a new file over the one it is reading: the reader keeps
// the content it opened, later opens see the new file.

#include <cstdio>
#include <filesystem>

namespace tirramund::platform {

// Opens an existing file to read in binary mode. Null when it is missing or cannot be opened.
std::FILE* open_shared_for_reading(const std::filesystem::path& path);

// Creates or truncates a file to write in binary mode. Null when it cannot be created.
std::FILE* open_shared_for_writing(const std::filesystem::path& path);

// Renames source over target, replacing an existing target in one step. On Windows the target may
// be held open by readers that share deleting (as the opens above do) where the file system allows
// replacing an open file; elsewhere such a reader makes the rename fail and the target stays whole.
bool replace_file(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tirramund::platform
