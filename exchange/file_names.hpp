/*
 * Gives each exchange file's name as a compile-time string view, plus one function for the name
 * that depends on a member. The views refer to string literals, so they stay valid for the whole
 * run.
 */
#pragma once
// The fixed names of the run-directory exchange files, in one place for both sides.

#include <cstdint>
#include <string>
#include <string_view>

namespace tirramund::exchange::file_names {

inline constexpr std::string_view kStopRequest = "stop.request";
inline constexpr std::string_view kIdentity = "identity.txt";
inline constexpr std::string_view kBridgeLog = "bridge.log";
inline constexpr std::string_view kStatusJson = "status.json";
inline constexpr std::string_view kClientErrorsLog = "client-errors.log";
inline constexpr std::string_view kClientErrorsPreviousLog = "client-errors.previous.log";
// Holds a single pose line, read with parse_pose_line, whose limit is 1024 bytes.
inline constexpr std::string_view kLocalPose = "local-pose.tsv";
// Here the pose tokens follow a player column, so a line does not go to parse_pose_line as it
// stands.
inline constexpr std::string_view kRemotePoses = "remote-poses.tsv";
inline constexpr std::string_view kLocalAvatar = "local-avatar.bin";
inline constexpr std::string_view kLocalPresentation = "local-presentation.bin";
// Plain decimal text. Content over 64 bytes reads as sequence 0.
inline constexpr std::string_view kPresentationAck = "presentation-ack.txt";
inline constexpr std::string_view kRemotePresentation = "remote-presentation.bin";
inline constexpr std::string_view kRemoteAnimalStates = "remote-animal-states.bin";
inline constexpr std::string_view kRetiredItems = "retired-items.bin";
// Same five fields that snapshots and sleep requests carry.
inline constexpr std::string_view kLocalClock = "local-clock.tsv";
// Must be rewritten more often than every 4000 ms, even when nothing in it changes, or the module
// ignores it.
inline constexpr std::string_view kClockControl = "clock-control.tsv";
// Shares one format with the remote list below, so one parser and one formatter serve both.
inline constexpr std::string_view kLocalMeteorSites = "local-meteor-sites.tsv";
inline constexpr std::string_view kRemoteMeteorSites = "remote-meteor-sites.tsv";
inline constexpr std::string_view kRemoteOwners = "remote-owners.tsv";
inline constexpr std::string_view kRemoteNameplates = "remote-nameplates.tsv";
// Its first line tells the state: "active", or an "ERROR: " text.
inline constexpr std::string_view kNativeStatus = "native-status.txt";
inline constexpr std::string_view kClanRoster = "clan-roster.tsv";
inline constexpr std::string_view kWorldBase = "world-base.txt";
inline constexpr std::string_view kAssignedMember = "assigned-member.txt";
inline constexpr std::string_view kBots = "bots.tsv";
inline constexpr std::string_view kNetworkLobby = "network-lobby.json";
inline constexpr std::string_view kBotResources = "bot-resources.tsv";
inline constexpr std::string_view kTestCommand = "test-command.tsv";
inline constexpr std::string_view kPresentationLog = "presentation.log";
inline constexpr std::string_view kCombatLabRequest = "combat-lab.request";
inline constexpr std::string_view kBootstrapStatus = "bootstrap-status.json";
inline constexpr std::string_view kLauncherError = "launcher-error.txt";

// "remote-avatar-<member>.bin", the member in decimal.
std::string remote_avatar(std::uint32_t member);

}  // namespace tirramund::exchange::file_names
