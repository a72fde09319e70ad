#pragma once
// The seat lobby: which clan member each player plays.
//
// The host's lobby owns the truth. It reads its own clan roster, keeps the seat table
// (player -> member), answers clients' "join" and "release" commands and publishes roster, seats
// and names in every snapshot. A client's lobby checks that it runs the host's world, asks for a
// seat with the members its own game can take over, hands the member it got to the native module
// through assigned-member.txt, and asks again when the native module reports the seat lost.
//
// The lobby never touches ENet: the loop's seam calls come in with a SessionTransport and are bound
// to a PeerSender (seat_lobby_transport.cpp); tests call the PeerSender forms directly.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/loop/loop_seams.hpp"
#include "bridge/loop/run_file_cache.hpp"
#include "bridge/transport/peer_sender.hpp"

namespace tirramund::bridge {

class BridgeLog;
class WriteFailureReporter;

// Bounds of the lobby's tables, each named once.
inline constexpr std::size_t kLobbyNameMaxBytes = 256;
inline constexpr std::size_t kLobbyNameTableLimit = 64;        // registered names (host)
inline constexpr std::size_t kLobbySnapshotNameLimit = 4;      // names taken from one snapshot
inline constexpr std::size_t kLobbyRememberedPlayerLimit = 256;  // last assignments, vanished sets
inline constexpr std::size_t kLobbyLostMemberLimit = 4096;
inline constexpr std::size_t kLobbyCandidateLimit = 256;       // distinct candidates in one join
inline constexpr std::size_t kLobbyCandidateTokenMax = 18;     // "id,age,variant"

// Client timers.
inline constexpr std::int64_t kLobbyAnswerWaitNs = 4'000'000'000;   // a pending command is resent after
inline constexpr std::int64_t kLobbyOwnerGraceNs = 3'000'000'000;   // an assignment may lag the roster
inline constexpr std::int64_t kLobbyJoinIntervalNs = 2'000'000'000;  // joins at most this often

// Phase words.
inline constexpr std::string_view kPhaseWaitingWorld = "waiting_world";
inline constexpr std::string_view kPhaseWorldMismatch = "world_mismatch";
inline constexpr std::string_view kPhaseReserving = "reserving";
inline constexpr std::string_view kPhaseAssigned = "assigned";
inline constexpr std::string_view kPhaseClanFull = "clan_full";
inline constexpr std::string_view kPhaseWaitingMemberSync = "waiting_member_sync";
inline constexpr std::string_view kPhaseWaitingReplacement = "waiting_replacement";
inline constexpr std::string_view kPhaseActive = "active";

// One member as the lobby holds it. On the host, current_or_owner is 1 for the member the host's
// own player plays; on a client it is the player seated in it (from the snapshot).
struct LobbyRosterEntry {
    std::uint32_t member = 0;
    std::uint64_t character = 0;
    std::uint32_t current_or_owner = 0;
    std::uint8_t age = 0;
    std::uint8_t variant = 0;
    bool available = true;

    bool operator==(const LobbyRosterEntry&) const = default;
};

class SeatLobby final : public LobbySeam {
public:
    // write_failures, when given, is told the outcome of every file the lobby writes.
    SeatLobby(std::filesystem::path run_dir, bool enabled, bool host, BridgeLog* log = nullptr,
              WriteFailureReporter* write_failures = nullptr);

    // Reads the game's files through the loop's cache (unchanged files are not opened again);
    // without one, reads them directly.
    void read_through(RunFileCache* files) { run_files_ = files; }

    // A player name the lobby stores: 1 to 256 bytes of valid UTF-8 without control bytes.
    static bool acceptable_name(std::string_view name);

    // The transport-free forms of the seam's calls.
    void tick(PeerSender& sender, std::int64_t now_ns);
    void handle_command(PeerSender& sender, std::uint32_t player, std::uint64_t sequence,
                        std::uint64_t member, std::string_view text);

    // LobbySeam (the SessionTransport forms bind the transport and call the forms above).
    bool enabled() const override { return enabled_; }
    std::uint64_t next_command_sequence() override { return ++command_counter_; }
    void tick(SessionTransport& transport, std::int64_t now_ns) override;
    void apply_welcome(std::uint64_t last_command_sequence) override;
    void set_name(std::uint32_t player, std::string_view name) override;
    void remove_player(std::uint32_t player) override;
    void handle_command(SessionTransport& transport, std::uint32_t player, std::uint64_t sequence,
                        std::uint64_t member, std::string_view text) override;
    void handle_result(std::uint64_t sequence, std::string_view text) override;
    void apply_snapshot(std::string_view text) override;
    void write_snapshot(std::string& text) const override;
    void write_json() const override;
    void report_lost_member(std::uint32_t member) override;
    bool seat_check(std::uint32_t player, std::uint64_t member) const override;
    bool world_check() const override;
    std::string bound_world() const override { return bound_world_; }
    bool take_changed() override;
    std::map<std::uint32_t, std::uint32_t> seats() const override { return seats_; }
    std::optional<std::string> name_of(std::uint32_t player) const override;
    std::vector<LobbyMemberOwner> member_owners() const override;
    std::string phase() const override { return phase_; }
    std::uint32_t assigned_member() const override { return assigned_member_; }
    void write_empty_assignment() const override;

    // Read-only views for status and tests.
    const std::vector<LobbyRosterEntry>& roster() const { return roster_; }
    const std::string& local_world() const { return local_world_; }
    std::uint64_t command_counter() const { return command_counter_; }
    std::uint64_t pending_command() const { return pending_command_; }
    std::uint32_t preferred_member() const { return preferred_member_; }
    std::uint32_t released_member() const { return released_member_; }
    bool is_lost_member(std::uint32_t member) const { return lost_members_.contains(member); }
    // The JSON line network-lobby.json holds.
    std::string json_text() const;

private:
    void host_tick(std::vector<LobbyRosterEntry> roster);
    void client_tick(PeerSender& sender, std::int64_t now_ns,
                     const std::vector<LobbyRosterEntry>& own_roster);
    std::string answer_release(std::uint32_t player, std::uint64_t member,
                               const std::vector<std::string_view>& tokens);
    std::string answer_join(std::uint32_t player, const std::vector<std::string_view>& tokens);
    void remember_vanished(std::uint32_t player, std::uint32_t member);
    bool eligible_for(std::uint32_t player, const LobbyRosterEntry& entry,
                      const std::vector<std::uint32_t>& bots) const;
    std::uint32_t owner_of(const LobbyRosterEntry& entry) const;
    std::optional<std::uint32_t> seat_of(std::uint32_t player) const;
    void seat(std::uint32_t player, std::uint32_t member);
    void unseat(std::uint32_t player);
    void store_name(std::uint32_t player, std::string_view name, std::size_t limit);
    void publish_assignment(std::uint32_t member) const;
    bool command_sent_within(std::int64_t now_ns, std::int64_t interval_ns) const;
    void log(const std::string& line) const;
    std::string read_input(std::string_view name) const;

    std::filesystem::path run_dir_;
    RunFileCache* run_files_ = nullptr;
    bool enabled_;
    bool host_;
    BridgeLog* log_;
    WriteFailureReporter* write_failures_;

    bool changed_ = false;
    std::vector<LobbyRosterEntry> roster_;
    std::map<std::uint32_t, std::uint32_t> seats_;
    std::map<std::uint32_t, std::uint32_t> last_assignment_;
    std::map<std::uint32_t, std::set<std::uint32_t>> vanished_members_;
    std::set<std::uint32_t> lost_members_;
    std::map<std::uint32_t, std::string> names_;
    std::string bound_world_;
    std::string local_world_;
    std::string phase_{kPhaseWaitingWorld};
    std::uint64_t command_counter_ = 0;
    std::uint64_t pending_command_ = 0;
    std::uint32_t assigned_member_ = 0;
    std::uint32_t preferred_member_ = 0;
    std::uint32_t released_member_ = 0;
    std::optional<std::int64_t> last_command_time_ns_;  // nothing: no lobby command sent yet

    // What this lobby last wrote, so unchanged content is not rewritten.
    mutable std::optional<std::string> written_assignment_;
    mutable std::optional<std::string> written_json_;
};

}  // namespace tirramund::bridge
