#pragma once
// The bridge's side of presentation events (TRG3 records): sending the own game's events from
// local-presentation.bin with the acknowledgement in presentation-ack.txt, routing received events
// by role and kind, the tables behind remote-presentation.bin, retired-items.bin and
// remote-animal-states.bin, the host's catch-up of a late joiner and, on the host, the arbitration
// of equipment and consumed items (EquipmentArbiter).
//
// Like the lobby it never touches ENet: the seam's SessionTransport calls are bound to a
// PeerSender (presentation_relay_transport.cpp); tests call the PeerSender forms.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "bridge/loop/run_file_cache.hpp"
#include "bridge/relay/animal_table.hpp"
#include "bridge/relay/equipment_arbiter.hpp"
#include "bridge/loop/loop_seams.hpp"
#include "bridge/transport/peer_sender.hpp"
#include "bridge/relay/remote_presentation_queue.hpp"
#include "exchange/presentation_event.hpp"

namespace tirramund::bridge {

class BridgeLog;
class WriteFailureReporter;

inline constexpr std::size_t kLostMemberEventLimit = 256;
inline constexpr std::size_t kRecruitmentConfirmationLimit = 4096;
inline constexpr std::size_t kAppliedSequenceLimit = 4096;  // (sending player, kind) pairs

struct PresentationRelayOptions {
    std::filesystem::path run_dir;
    bool host = false;
    bool lobby_enabled = false;
    // Host event sequences start here: the start time in microseconds since 1970.
    std::uint64_t host_sequence_base = 0;
    // Told the outcome of every file the relay writes; may be null.
    WriteFailureReporter* write_failures = nullptr;
};

// One received `presentation` message.
struct ReceivedPresentation {
    std::uint32_t player = 0;
    std::uint64_t sequence = 0;
    std::uint64_t member = 0;
    std::span<const std::uint8_t> payload;
};

class PresentationRelay final : public PresentationSeam {
public:
    explicit PresentationRelay(PresentationRelayOptions options, BridgeLog* log = nullptr);

    // Reads local-presentation.bin through the loop's cache (not opened again while unchanged);
    // without one, reads it directly.
    void read_through(RunFileCache* files) { run_files_ = files; }

    // The transport-free forms of the seam's calls.
    void send_pass(PeerSender& sender, LobbySeam& lobby);
    void receive(PeerSender& sender, const LobbySeam& lobby, const ReceivedPresentation& message);
    void catch_up(PeerSender& sender, const LobbySeam& lobby, std::uint32_t player);

    // PresentationSeam.
    void set_welcome_sequence(std::uint64_t last_presentation_sequence) override;
    void send_pass(SessionTransport& transport, LobbySeam& lobby) override;
    void receive(SessionTransport& transport, LobbySeam& lobby, const TransportEvent& event) override;
    void catch_up(SessionTransport& transport, LobbySeam& lobby, std::uint32_t player) override;
    void remove_player(std::uint32_t player) override;
    void prune_by_seat_check(const LobbySeam& lobby) override;
    void host_world_changed() override;
    void snapshot_world_changed() override;
    void set_native_active(bool active) override;
    void write_files() override;
    PresentationCounts counts() const override;

    // Read-only views for tests.
    const RemotePresentationQueue& remote_queue() const { return queue_; }
    const std::map<std::string, exchange::PresentationEvent>& consumed_items() const { return consumed_items_; }
    const AnimalTable& animal_table() const { return animals_; }
    const EquipmentArbiter& arbiter() const { return arbiter_; }
    std::uint64_t last_sent_local_sequence() const { return last_sent_local_; }

private:
    class Outlet;

    // Delivers an event to this player's own game (the remote files).
    void queue_for_own_game(const exchange::PresentationEvent& event);
    bool send_event(PeerSender& sender, const exchange::PresentationEvent& event, std::uint32_t player,
                    std::uint32_t target);
    // Drops unless newer than the last applied sequence of (sender, kind); then records it.
    bool accept_sequence(std::uint32_t sender, const exchange::PresentationEvent& event);
    void host_receive(PeerSender& sender, std::uint32_t from, const exchange::PresentationEvent& event,
                      const ReceivedPresentation& message);
    void client_receive(std::uint32_t from, const exchange::PresentationEvent& event);
    void relay(PeerSender& sender, const ReceivedPresentation& message);
    // Host: sends one of its own events; false when the pass must stop.
    bool host_send_own(PeerSender& sender, LobbySeam& lobby, const exchange::PresentationEvent& event);
    void store_animal_state(const exchange::PresentationEvent& event);
    // Writes presentation-ack.txt; a failed write is tried again at the next send pass, since the
    // game keeps the acknowledged events queued until it reads the file.
    void write_ack(std::uint64_t sequence);
    bool write_stream(const std::filesystem::path& path, const exchange::Bytes& stream) const;
    void log(const std::string& line) const;

    PresentationRelayOptions options_;
    RunFileCache* run_files_ = nullptr;
    BridgeLog* log_;

    std::uint64_t welcome_sequence_ = 0;
    std::optional<std::uint64_t> sequence_offset_;  // fixed at the first local event sent
    std::uint64_t last_sent_local_ = 0;
    bool ack_unwritten_ = false;  // the acknowledgement of last_sent_local_ is not in the file yet
    bool native_active_ = false;

    RemotePresentationQueue queue_;
    std::map<std::string, exchange::PresentationEvent> consumed_items_;
    AnimalTable animals_;
    std::map<std::uint32_t, exchange::PresentationEvent> lost_members_;
    std::map<std::uint32_t, exchange::PresentationEvent> confirmations_;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint64_t> applied_;
    EquipmentArbiter arbiter_;

    bool queue_changed_ = false;
    bool consumed_changed_ = false;
    bool animals_changed_ = false;

    PresentationCounts counts_;
};

}  // namespace tirramund::bridge
