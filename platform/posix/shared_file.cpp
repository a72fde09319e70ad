#include "platform/shared_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tirramund::platform {
namespace {

// POSIX opens never block a rename, and rename(2) replaces the target atomically while readers
// keep the file they opened. O_NONBLOCK keeps a pipe at the name from waiting for its other end;
// on a plain file it changes nothing.
constexpr int kCommonFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;  // as fopen creates files, narrowed by the umask

// Takes the descriptor into a stream if it is a plain file; closes it otherwise.
std::FILE* plain_file_stream(int descriptor, const char* mode, FileError& error) {
    if (descriptor < 0) {
        error = file_error_from_errno(errno);
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = FileError::not_regular;
        close(descriptor);
        return nullptr;
    }
    std::FILE* stream = fdopen(descriptor, mode);
    if (stream == nullptr) {
        error = file_error_from_errno(errno);
        close(descriptor);
        return nullptr;
    }
    error = FileError::none;
    return stream;
}

}  // namespace

std::FILE* open_shared_for_reading(const std::filesystem::path& path) {
    FileError ignored = FileError::none;
    return plain_file_stream(open(path.c_str(), O_RDONLY | kCommonFlags), "rb", ignored);
}

std::FILE* create_shared_for_writing(const std::filesystem::path& path, FileError& error) {
    // O_EXCL refuses any entry at the name, a link or a pipe included.
    return plain_file_stream(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kCommonFlags, kNewFileMode), "wb",
                             error);
}

std::FILE* open_shared_for_appending(const std::filesystem::path& path, FileError& error) {
    // O_NOFOLLOW reports a link at the name as ELOOP, which reads as FileError::link.
    return plain_file_stream(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kCommonFlags, kNewFileMode), "ab",
                             error);
}

FileError replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    return std::rename(source.c_str(), target.c_str()) == 0 ? FileError::none : file_error_from_errno(errno);
}

}  // namespace tirramund::platform
