#pragma once
// What the main loop asks of the seat lobby and of the presentation relay. The loop owns neither;
// it calls them at fixed points of a pass. Each seam has a "disabled" implementation: a bridge
// without the lobby seats everyone everywhere (the seat check is always true) and adds no lines.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::bridge {

class SessionTransport;
struct TransportEvent;

// One member of the lobby's roster as the loop needs it: who plays it (0 when nobody).
struct LobbyMemberOwner {
    std::uint32_t member = 0;
    std::uint32_t owner = 0;

    bool operator==(const LobbyMemberOwner&) const = default;
};

class LobbySeam {
public:
    virtual ~LobbySeam() = default;

    virtual bool enabled() const = 0;

    // The command counter, shared by the lobby's own commands and the loop's diagnostic and sleep
    // requests. Returns the incremented counter.
    virtual std::uint64_t next_command_sequence() = 0;

    // Periodic step, every 50 ms.
    virtual void tick(SessionTransport& transport, std::int64_t now_ns) = 0;
    // Client: on `welcomed`; resets the lobby and sets the command counter.
    virtual void apply_welcome(std::uint64_t last_command_sequence) = 0;
    // Host: a player's name from `hello` (and player 1's at start).
    virtual void set_name(std::uint32_t player, std::string_view name) = 0;
    // Host: a player left.
    virtual void remove_player(std::uint32_t player) = 0;
    // Host: a lobby command; answers with complete_command. `member` is the frame's member field
    // (a release must name its member there too).
    virtual void handle_command(SessionTransport& transport, std::uint32_t player,
                                std::uint64_t sequence, std::uint64_t member,
                                std::string_view text) = 0;
    // Client: a command result; ignored unless it answers the lobby's pending command.
    virtual void handle_result(std::uint64_t sequence, std::string_view text) = 0;
    // Client: the lobby lines of a snapshot.
    virtual void apply_snapshot(std::string_view text) = 0;
    // Host: appends the lobby lines (each ending in a line feed) to a snapshot.
    virtual void write_snapshot(std::string& text) const = 0;
    // Both: writes network-lobby.json.
    virtual void write_json() const = 0;
    // Host: a member was reported lost.
    virtual void report_lost_member(std::uint32_t member) = 0;

    virtual bool seat_check(std::uint32_t player, std::uint64_t member) const = 0;
    virtual bool world_check() const = 0;

    // Host: the world the seats are bound to; client: the host's world from the last snapshot.
    virtual std::string bound_world() const = 0;
    // Reads and clears the lobby's "publish a snapshot now" flag.
    virtual bool take_changed() = 0;
    // Host: player number to member.
    virtual std::map<std::uint32_t, std::uint32_t> seats() const = 0;
    // Host: registered names; client: names from the last snapshot.
    virtual std::optional<std::string> name_of(std::uint32_t player) const = 0;
    // Client: the roster from the last snapshot with each member's owner.
    virtual std::vector<LobbyMemberOwner> member_owners() const = 0;
    virtual std::string phase() const = 0;
    virtual std::uint32_t assigned_member() const = 0;
    // Client at stop: assigned-member.txt written empty.
    virtual void write_empty_assignment() const = 0;
};

// The lobby switched off: no files, no lines, every seat check passes. (Test lobbies derive from
// it and override only the answers they set.)
class DisabledLobby : public LobbySeam {
public:
    bool enabled() const override { return false; }
    std::uint64_t next_command_sequence() override { return ++command_counter_; }
    void tick(SessionTransport&, std::int64_t) override {}
    void apply_welcome(std::uint64_t last_command_sequence) override {
        command_counter_ = last_command_sequence;
    }
    void set_name(std::uint32_t, std::string_view) override {}
    void remove_player(std::uint32_t) override {}
    void handle_command(SessionTransport&, std::uint32_t, std::uint64_t, std::uint64_t,
                        std::string_view) override {}
    void handle_result(std::uint64_t, std::string_view) override {}
    void apply_snapshot(std::string_view) override {}
    void write_snapshot(std::string&) const override {}
    void write_json() const override {}
    void report_lost_member(std::uint32_t) override {}
    bool seat_check(std::uint32_t, std::uint64_t) const override { return true; }
    bool world_check() const override { return false; }
    std::string bound_world() const override { return {}; }
    bool take_changed() override { return false; }
    std::map<std::uint32_t, std::uint32_t> seats() const override { return {}; }
    std::optional<std::string> name_of(std::uint32_t) const override { return std::nullopt; }
    std::vector<LobbyMemberOwner> member_owners() const override { return {}; }
    std::string phase() const override { return {}; }
    std::uint32_t assigned_member() const override { return 0; }
    void write_empty_assignment() const override {}

private:
    std::uint64_t command_counter_ = 0;
};

// Counts the presentation relay contributes to status.json.
struct PresentationCounts {
    std::uint64_t presentation_sent = 0;
    std::uint64_t presentation_received = 0;
    std::uint64_t equipment_conflicts = 0;
};

class PresentationSeam {
public:
    virtual ~PresentationSeam() = default;

    // Client: the welcome's last presentation sequence, for the offset fixed at the first send.
    virtual void set_welcome_sequence(std::uint64_t last_presentation_sequence) = 0;
    // Every 50 ms: read local-presentation.bin and send what is new.
    virtual void send_pass(SessionTransport& transport, LobbySeam& lobby) = 0;
    // One received `presentation` event.
    virtual void receive(SessionTransport& transport, LobbySeam& lobby, const TransportEvent& event) = 0;
    // Host: bring a newly joined player up to date.
    virtual void catch_up(SessionTransport& transport, LobbySeam& lobby, std::uint32_t player) = 0;
    // Host: a player left; drop its latest equipment and release its claims.
    virtual void remove_player(std::uint32_t player) = 0;
    // Host with lobby: drop latest equipment whose seat check fails (releasing claims).
    virtual void prune_by_seat_check(const LobbySeam& lobby) = 0;
    // Host: its world changed; empty the combat tables.
    virtual void host_world_changed() = 0;
    // Client: the host's world changed in a snapshot; empty the animal table and rewrite its file.
    virtual void snapshot_world_changed() = 0;
    // While false, sound cues are neither queued nor kept.
    virtual void set_native_active(bool active) = 0;
    // Every 50 ms: write the marked binary files.
    virtual void write_files() = 0;
    virtual PresentationCounts counts() const = 0;
};

// No relay: presentation events are neither sent nor kept.
class DisabledPresentation final : public PresentationSeam {
public:
    void set_welcome_sequence(std::uint64_t) override {}
    void send_pass(SessionTransport&, LobbySeam&) override {}
    void receive(SessionTransport&, LobbySeam&, const TransportEvent&) override {}
    void catch_up(SessionTransport&, LobbySeam&, std::uint32_t) override {}
    void remove_player(std::uint32_t) override {}
    void prune_by_seat_check(const LobbySeam&) override {}
    void host_world_changed() override {}
    void snapshot_world_changed() override {}
    void set_native_active(bool) override {}
    void write_files() override {}
    PresentationCounts counts() const override { return {}; }
};

}  // namespace tirramund::bridge
