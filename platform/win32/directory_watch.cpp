#include "platform/directory_watch.hpp"

#include "platform/win32/windows_api.hpp"
// windows_api.hpp first: it trims <windows.h> for the headers below.
#include "platform/win32/utf16.hpp"

#include <cstddef>
#include <cstring>

namespace tirramund::platform {

// One overlapped ReadDirectoryChangesW kept outstanding on the directory; a look asks, without
// waiting, whether it completed, takes its names and issues the next read. Between two reads the
// system keeps recording changes for the handle, so none fall in the gap.
struct DirectoryWatch::System {
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE completed = nullptr;
    OVERLAPPED overlapped{};
    bool pending = false;
    alignas(DWORD) std::byte buffer[32 * 1024];

    bool issue_read() {
        ResetEvent(completed);
        overlapped = OVERLAPPED{};
        overlapped.hEvent = completed;
        pending = ReadDirectoryChangesW(directory, buffer, sizeof buffer, FALSE,
                                        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                            FILE_NOTIFY_CHANGE_SIZE,
                                        nullptr, &overlapped, nullptr) != FALSE;
        return pending;
    }

    void add_names(DWORD bytes, DirectoryChanges& changes) const {
        for (std::size_t offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
            FILE_NOTIFY_INFORMATION entry;
            std::memcpy(&entry, buffer + offset, sizeof entry);
            const std::size_t name_offset = offset + offsetof(FILE_NOTIFY_INFORMATION, FileName);
            const std::size_t characters = entry.FileNameLength / sizeof(WCHAR);
            if (name_offset + entry.FileNameLength > bytes) {
                changes = DirectoryChanges::anything();
                return;
            }
            std::wstring name(characters, L'\0');
            std::memcpy(name.data(), buffer + name_offset, entry.FileNameLength);
            const std::optional<std::string> utf8 = win32::utf8_from_utf16(name);
            if (utf8) {
                changes.add(*utf8);
            } else {
                changes = DirectoryChanges::anything();
            }
            if (entry.NextEntryOffset == 0) return;
            offset += entry.NextEntryOffset;
        }
    }
};

namespace {

// Completed reads taken in one look before leaving the rest for the next.
constexpr int kMaxReadsPerLook = 8;

}  // namespace

DirectoryWatch::DirectoryWatch(const std::filesystem::path& directory) : system_(std::make_unique<System>()) {
    System& system = *system_;
    system.directory = CreateFileW(directory.c_str(), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (system.directory == INVALID_HANDLE_VALUE) return;
    system.completed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (system.completed == nullptr || !system.issue_read()) {
        if (system.completed != nullptr) CloseHandle(system.completed);
        system.completed = nullptr;
        CloseHandle(system.directory);
        system.directory = INVALID_HANDLE_VALUE;
    }
}

DirectoryWatch::~DirectoryWatch() {
    System& system = *system_;
    if (system.directory == INVALID_HANDLE_VALUE) return;
    if (system.pending) {
        // The read writes into the buffer until it is cancelled; wait for that before freeing it.
        DWORD ignored = 0;
        CancelIoEx(system.directory, &system.overlapped);
        GetOverlappedResult(system.directory, &system.overlapped, &ignored, TRUE);
    }
    CloseHandle(system.completed);
    CloseHandle(system.directory);
}

bool DirectoryWatch::watching() const { return system_->directory != INVALID_HANDLE_VALUE && system_->pending; }

DirectoryChanges DirectoryWatch::take_changes() {
    if (!watching()) return DirectoryChanges::anything();
    System& system = *system_;
    DirectoryChanges changes;
    for (int read = 0; read < kMaxReadsPerLook; ++read) {
        DWORD bytes = 0;
        if (!GetOverlappedResult(system.directory, &system.overlapped, &bytes, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE) return changes;
            // ERROR_NOTIFY_ENUM_DIR and the like: the system lost count of this round's changes.
            changes = DirectoryChanges::anything();
        } else if (bytes == 0) {
            // The changes did not fit the buffer: only "something changed" is known.
            changes = DirectoryChanges::anything();
        } else {
            system.add_names(bytes, changes);
        }
        system.pending = false;
        if (!system.issue_read()) return DirectoryChanges::anything();
    }
    return changes;
}

}  // namespace tirramund::platform
