#include "platform/directory_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace tirramund::platform {

// A non-blocking inotify descriptor with one watch; reading it drains what is queued.
struct DirectoryWatch::System {
    int descriptor = -1;
    bool lost = false;
};

namespace {

constexpr uint32_t kWatchedEvents =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

DirectoryWatch::DirectoryWatch(const std::filesystem::path& directory) : system_(std::make_unique<System>()) {
    const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) return;
    if (::inotify_add_watch(descriptor, directory.c_str(), kWatchedEvents | IN_ONLYDIR) < 0) {
        ::close(descriptor);
        return;
    }
    system_->descriptor = descriptor;
}

DirectoryWatch::~DirectoryWatch() {
    if (system_->descriptor >= 0) ::close(system_->descriptor);
}

bool DirectoryWatch::watching() const { return system_->descriptor >= 0 && !system_->lost; }

DirectoryChanges DirectoryWatch::take_changes() {
    if (!watching()) return DirectoryChanges::anything();
    DirectoryChanges changes;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(system_->descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) {
            system_->lost = true;
            return DirectoryChanges::anything();
        }
        for (std::size_t offset = 0; offset + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof(inotify_event);
            offset += sizeof(inotify_event) + event.len;
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                // The directory went away or moved: nothing more will be heard of it.
                system_->lost = true;
                return DirectoryChanges::anything();
            }
            if (event.mask & IN_Q_OVERFLOW) {
                changes = DirectoryChanges::anything();
                continue;
            }
            if (event.len > 0) changes.add(std::string_view(name, ::strnlen(name, event.len)));
        }
    }
    return changes;
}

}  // namespace tirramund::platform
