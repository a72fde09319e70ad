#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00  // FILE_ID_INFO needs Windows 8 or later
#endif
#include "platform/win32/windows_api.hpp"

#include <cstring>

#include "platform/file_identity.hpp"

namespace tirramund::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    // Attribute access only, sharing everything, so a running executable can be asked too;
    // backup semantics lets a directory be opened as well.
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    FILE_ID_INFO info{};
    const BOOL queried = GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info);
    CloseHandle(file);
    if (!queried) return std::nullopt;
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(info.VolumeSerialNumber);
    static_assert(sizeof info.FileId.Identifier == 16);
    std::memcpy(identity.file_id.data(), info.FileId.Identifier, identity.file_id.size());
    return identity;
}

}  // namespace tirramund::platform
