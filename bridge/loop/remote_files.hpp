#pragma once
// The files the loop writes for its own game: remote-poses.tsv (only when its text changed),
// remote-owners.tsv and remote-nameplates.tsv (every second), and the empty forms written at stop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/loop/loop_seams.hpp"
#include "bridge/loop/pose_relay.hpp"
#include "bridge/status/write_failure_reporter.hpp"
#include "exchange/remote_nameplates.hpp"
#include "platform/file_error.hpp"

namespace tirramund::bridge {

// Remembers the last content written successfully, so a file is rewritten only when it changes.
class ChangedFile {
public:
    enum class Result { unchanged, written, failed };

    // Each write's outcome goes to failures when given.
    explicit ChangedFile(std::filesystem::path path, WriteFailureReporter* failures = nullptr)
        : path_(std::move(path)), failures_(failures) {}
    Result write_if_changed(std::string_view content);
    const std::filesystem::path& path() const { return path_; }
    // Why the last write that was tried failed; none after a success.
    platform::FileError last_error() const { return last_error_; }

private:
    std::filesystem::path path_;
    WriteFailureReporter* failures_;
    std::optional<std::string> last_written_;
    platform::FileError last_error_ = platform::FileError::none;
};

// Who the loop's files are about; taken fresh every time.
struct RemoteView {
    bool host = false;
    bool established = false;
    std::uint32_t own_player = 0;
    const RemotePoseTable* poses = nullptr;
    const LobbySeam* lobby = nullptr;
};

// The text of remote-poses.tsv: every remote pose but the own player's, in player order. A client
// with the lobby shows a player only while its own seat is assigned, or the host (player 1) while
// connected and in the host's world.
std::string remote_poses_text(const RemoteView& view);

// The members remote players control, for remote-owners.tsv.
std::vector<std::uint32_t> remote_owner_members(const RemoteView& view);

// The nameplate entries of remote-nameplates.tsv (lobby, connected).
std::vector<exchange::Nameplate> remote_nameplate_entries(const RemoteView& view);

}  // namespace tirramund::bridge
