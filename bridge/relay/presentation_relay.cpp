/*
 * Moves presentation events between the own game's run files and the other players. send_pass()
 * reads the game's file, sends what is new and acknowledges it; receive() filters what arrives and
 * puts it into in-memory tables, which write_files() later writes out. On the host, equipment and
 * consumed items pass through the arbiter in both directions, and the tables also serve catch_up()
 * for late joiners. Repeats are held back by sequence: last_sent_local_ for the own game, applied_
 * for each sender and kind, and the animal table for each animal.
 */
#include "bridge/relay/presentation_relay.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "bridge/status/bridge_log.hpp"
#include "bridge/status/write_failure_reporter.hpp"
#include "exchange/file_names.hpp"
#include "exchange/presentation_ack.hpp"
#include "exchange/record_stream.hpp"
#include "exchange/run_files.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::bridge {
namespace {

namespace names = exchange::file_names;
using exchange::PresentationEvent;
using exchange::PresentationKind;
using exchange::is_animal_state;

constexpr std::uint32_t kHostPlayer = 1;
constexpr std::uint8_t kCombatPhaseStart = 1;
constexpr std::uint8_t kCombatPhaseHit = 2;
constexpr std::uint8_t kOutcomeDeath = 1;

// A combat event that ends a clan member's life: a hit leaving no health, or a start that is
// already a death.
bool reports_lost_member(const PresentationEvent& event) {
    const auto& combat = event.combat;
    return (combat.phase == kCombatPhaseHit && combat.health == 0.0f) ||
           (combat.phase == kCombatPhaseStart && combat.outcome == kOutcomeDeath);
}

// A borrowed view: the string must outlive the span and stay unchanged meanwhile.
std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view as_text(const exchange::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}


// Encodes the values in key order. An empty map gives an empty stream, which write_files() uses to
// blank a file.
template <typename Map>
exchange::Bytes stream_of(const Map& events) {
    exchange::Bytes stream;
    for (const auto& [key, event] : events) {
        exchange::append_record(stream, exchange::encode_presentation_event(event));
    }
    return stream;
}

}  // namespace

// Binds the arbiter's results to this relay's own-game queue and to the sender of the current call.
class PresentationRelay::Outlet final : public ArbitrationOutlet {
public:
    // Both references are borrowed. An Outlet lives on the stack of a single host call, so the
    // sender is not kept beyond it.
    Outlet(PresentationRelay& relay, PeerSender& sender) : relay_(relay), sender_(sender) {}
    void queue_for_own_game(const PresentationEvent& event) override { relay_.queue_for_own_game(event); }
    bool send_as(const PresentationEvent& event, std::uint32_t player, std::uint32_t target) override {
        return relay_.send_event(sender_, event, player, target);
    }

private:
    PresentationRelay& relay_;
    PeerSender& sender_;
};

// The arbiter's base is read from options_, since the parameter has been moved from by then. This
// needs options_ to be declared before arbiter_ in the class.
PresentationRelay::PresentationRelay(PresentationRelayOptions options, BridgeLog* log)
    : options_(std::move(options)),
      log_(log),
      arbiter_(options_.host_sequence_base, log),
      // A client writes remote-animal-states.bin once at start, empty, so no stale file survives.
      animals_changed_(!options_.host) {}

// Takes effect only if called before the first own event is sent: send_pass() works out its offset
// from this value once and does not revise it.
void PresentationRelay::set_welcome_sequence(std::uint64_t last_presentation_sequence) {
    welcome_sequence_ = last_presentation_sequence;
}

// ---- sending the own game's events ------------------------------------------------------------

void PresentationRelay::send_pass(PeerSender& sender, LobbySeam& lobby) {
    // Retries an acknowledgement that could not be written. Its event is not sent again, since
    // last_sent_local_ has already moved past it.
    if (ack_unwritten_) write_ack(last_sent_local_);
    const std::string content = run_files_ != nullptr
                                    ? run_files_->read(names::kLocalPresentation)
                                    : exchange::read_whole_file(options_.run_dir / names::kLocalPresentation);
    const auto events = exchange::read_presentation_events(as_bytes(content), exchange::kLocalPresentationMaxRecords);
    const bool host_arbitrates = options_.host && options_.lobby_enabled;
    for (const auto& event : events) {
        // The file may still hold events from earlier passes, so those already dealt with are
        // skipped here.
        if (event.sequence <= last_sent_local_) continue;
        // Passed over without an acknowledgement of its own; the next event that is sent
        // acknowledges a higher sequence.
        if (event.kind == PresentationKind::combat_event && !host_arbitrates) continue;
        // Returning leaves this event and the later ones unacknowledged, so the next pass starts
        // with them again.
        if (!sender.session_established()) return;
        if (event.kind != PresentationKind::combat_event && !lobby.seat_check(sender.own_player(), event.member)) {
            // A client's game publishes under the save's member until its seat is taken over; once
            // the client is seated on another member such an event can never pass, and waiting for
            // it would hold back every later event. It is acknowledged without being sent.
            const std::uint32_t seat = lobby.assigned_member();
            // True only for a client that holds a seat which the check confirms, while the event
            // names another member. Until then the pass waits, because the seat may still change
            // in the event's favour.
            const bool never_passes = !options_.host && seat != 0 && seat != event.member &&
                                      lobby.seat_check(sender.own_player(), seat);
            if (!never_passes) return;
            last_sent_local_ = event.sequence;
            write_ack(event.sequence);
            continue;
        }
        // Agreed equipment is the host bridge's own word; a game never sends it.
        if (event.kind == PresentationKind::agreed_equipment) return;
        if (!sequence_offset_) {
            // Lifts a restarted game's numbers above those already used: with a welcome sequence
            // of 500 and a first event of 10 the offset is 491, so it goes out as 501 and the next
            // as 502. A first event already above 500 gets offset 0.
            sequence_offset_ = welcome_sequence_ < event.sequence ? 0 : welcome_sequence_ - event.sequence + 1;
        }
        // Only the copy carries the offset. The acknowledgement and last_sent_local_ use the
        // game's own numbering, which is what its file holds.
        PresentationEvent copy = event;
        copy.sequence += *sequence_offset_;
        if (options_.host) {
            if (!host_send_own(sender, lobby, copy)) return;
        } else if (!send_event(sender, copy, 0, 0)) {
            return;
        }
        // Reached only after the send succeeded; a failed one returns above and is tried again on
        // the next pass.
        last_sent_local_ = event.sequence;
        ++counts_.presentation_sent;
        write_ack(event.sequence);
    }
}

bool PresentationRelay::host_send_own(PeerSender& sender, LobbySeam& lobby, const PresentationEvent& event) {
    Outlet outlet(*this, sender);
    switch (event.kind) {
        case PresentationKind::equipment_snapshot:
            // The arbiter sends the agreed form instead of this event, with a sequence of its own.
            // The event counts as handled whatever the single sends return.
            arbiter_.arbitrate(outlet, kHostPlayer, event);
            return true;
        case PresentationKind::item_consumed:
            arbiter_.consume(outlet, kHostPlayer, event);
            return true;
        case PresentationKind::recruitment_confirmation:
            // Sent before it is recorded, so a failed send leaves no trace and the next pass can
            // repeat the whole step.
            if (!send_event(sender, event, 0, 0)) return false;
            // Kept by recruit for catch_up(). A later confirmation for the same recruit replaces
            // the earlier one, even at the limit.
            if (confirmations_.contains(event.recruitment.recruit) ||
                confirmations_.size() < kRecruitmentConfirmationLimit) {
                confirmations_[event.recruitment.recruit] = event;
            }
            log("recruit_confirmed target=" + exchange::format_u64(event.recruitment.recruit) +
                " member=" + exchange::format_u64(event.recruitment.player));
            return true;
        case PresentationKind::combat_event:
            if (!send_event(sender, event, 0, 0)) return false;
            if (reports_lost_member(event)) {
                lobby.report_lost_member(event.combat.target);
                // The limit applies only to the copy kept for late joiners; the lobby has been
                // told of the loss either way.
                if (lost_members_.contains(event.combat.target) || lost_members_.size() < kLostMemberEventLimit) {
                    lost_members_[event.combat.target] = event;
                }
            }
            if (is_animal_state(event)) store_animal_state(event);
            return true;
        default:
            return send_event(sender, event, 0, 0);
    }
}

bool PresentationRelay::send_event(PeerSender& sender, const PresentationEvent& event, std::uint32_t player,
                                   std::uint32_t target) {
    const auto bytes = exchange::encode_presentation_event(event);
    // No bytes means the event could not be encoded, which callers see as not sent.
    if (bytes.empty()) return false;
    return sender.send_presentation(event.sequence, event.member, bytes, player, target);
}

void PresentationRelay::write_ack(std::uint64_t sequence) {
    // Remembers the failure instead of reporting it to the caller, so sending goes on and the next
    // pass writes the acknowledgement.
    ack_unwritten_ = !replace_run_file(options_.write_failures, options_.run_dir / names::kPresentationAck,
                                       exchange::format_presentation_ack(sequence));
}

bool PresentationRelay::write_stream(const std::filesystem::path& path, const exchange::Bytes& stream) const {
    return replace_run_file(options_.write_failures, path, as_text(stream));
}

// ---- receiving ---------------------------------------------------------------------------------

void PresentationRelay::receive(PeerSender& sender, const LobbySeam& lobby, const ReceivedPresentation& message) {
    const auto event = exchange::decode_presentation_event(message.payload);
    // The sequence and member inside the payload must match those of the message around it, since
    // the code below uses both. A message under the own player number is dropped.
    if (!event || event->sequence != message.sequence || event->member != message.member ||
        message.player == sender.own_player()) {
        return;
    }
    if (options_.host) {
        // Tested before any handling, so a client can change claims or tables only for a member it
        // is seated on.
        if (!lobby.seat_check(message.player, event->member)) return;
        host_receive(sender, message.player, *event, message);
    } else {
        client_receive(message.player, *event);
    }
}

void PresentationRelay::host_receive(PeerSender& sender, std::uint32_t from, const PresentationEvent& event,
                                     const ReceivedPresentation& message) {
    Outlet outlet(*this, sender);
    switch (event.kind) {
        case PresentationKind::equipment_snapshot:
            // Sequences are tested before arbitration; a late, older snapshot would otherwise
            // bring back claims the player has since given up.
            if (accept_sequence(from, event)) arbiter_.arbitrate(outlet, from, event);
            return;
        case PresentationKind::item_consumed:
            if (accept_sequence(from, event)) arbiter_.consume(outlet, from, event);
            return;
        case PresentationKind::recruitment_report:
            // Only a player's report about its own character reaches the host's game.
            if (event.member == event.recruitment.player) queue_for_own_game(event);
            return;
        case PresentationKind::agreed_equipment:
        case PresentationKind::recruitment_confirmation:
        case PresentationKind::combat_event:
            return;  // the host's own word; never taken from a client
        default:
            if (!accept_sequence(from, event)) return;
            queue_for_own_game(event);
            // Passes on the received payload under the original player and sequence, so each
            // client can apply its own sequence test to that player.
            relay(sender, message);
            return;
    }
}

void PresentationRelay::client_receive(std::uint32_t from, const PresentationEvent& event) {
    const bool from_host = from == kHostPlayer;
    switch (event.kind) {
        case PresentationKind::agreed_equipment:
            if (from_host && accept_sequence(from, event)) queue_for_own_game(event);
            return;
        case PresentationKind::item_consumed:
            if (!from_host) return;
            // Does without the sequence test, because the retired items table is keyed by item and
            // a repeat only overwrites its entry. catch_up() can therefore send these in key
            // order.
            queue_for_own_game(event);
            ++counts_.presentation_received;
            return;
        case PresentationKind::recruitment_report:
            return;
        case PresentationKind::recruitment_confirmation:
            if (from_host) queue_for_own_game(event);
            return;
        case PresentationKind::combat_event:
            if (!options_.lobby_enabled || !from_host) return;
            // Animal states skip accept_sequence() because the animal table compares sequences for
            // each animal. A single number for all combat events would drop one animal's state
            // whenever a newer one for another had come first.
            if (is_animal_state(event)) {
                store_animal_state(event);
                ++counts_.presentation_received;
            } else if (accept_sequence(from, event)) {
                queue_for_own_game(event);
            }
            return;
        default:
            if (accept_sequence(from, event)) queue_for_own_game(event);
            return;
    }
}

void PresentationRelay::relay(PeerSender& sender, const ReceivedPresentation& message) {
    sender.send_presentation(message.sequence, message.member, message.payload, message.player, 0);
}

bool PresentationRelay::accept_sequence(std::uint32_t sender, const PresentationEvent& event) {
    // Each pair of sender and kind has its own last sequence: after player 2's kind A reached 40,
    // its kind B with 38 still passes, while another kind A with 40 does not.
    const auto key = std::make_pair(sender, static_cast<std::uint8_t>(event.kind));
    const auto it = applied_.find(key);
    if (it != applied_.end()) {
        if (event.sequence <= it->second) return false;
        it->second = event.sequence;
    } else {
        // In a full table a new pair is refused rather than let through unrecorded, as its repeats
        // could not be recognised later.
        if (applied_.size() >= kAppliedSequenceLimit) return false;
        applied_.emplace(key, event.sequence);
    }
    ++counts_.presentation_received;
    return true;
}

// ---- the own game's tables ---------------------------------------------------------------------

void PresentationRelay::queue_for_own_game(const PresentationEvent& event) {
    switch (event.kind) {
        case PresentationKind::item_consumed: {
            const auto& key = event.equipment.slots[0].item_key;
            // Retired items go into a table of their own instead of the queue, and on the host
            // catch_up() reads it too. When it is full, only items not yet in it are turned away.
            if (!consumed_items_.contains(key) && consumed_items_.size() >= kConsumedItemLimit) return;
            consumed_items_[key] = event;
            consumed_changed_ = true;
            return;
        }
        case PresentationKind::sound_cue:
            // Sound cues are dropped, not held back, while native_active_ is off, so old sounds do
            // not play when it comes on.
            if (!native_active_) return;
            break;
        default:
            break;
    }
    if (queue_.append(event)) queue_changed_ = true;
}

void PresentationRelay::store_animal_state(const PresentationEvent& event) {
    // The host keeps these states only for late joiners; the file is written by clients alone.
    if (animals_.store(event) && !options_.host) animals_changed_ = true;
}

void PresentationRelay::set_native_active(bool active) {
    native_active_ = active;
    // Cues already queued go as well, and the queue file is rewritten only if there were some.
    if (!active && queue_.remove_sound_cues()) queue_changed_ = true;
}

// Each changed table is written out whole. Its flag is cleared only after the write succeeded, so
// a failed one is tried again on the next call and does not hold up the others.
void PresentationRelay::write_files() {
    if (animals_changed_ && !options_.host &&
        write_stream(options_.run_dir / names::kRemoteAnimalStates, stream_of(animals_.events()))) {
        animals_changed_ = false;
    }
    if (consumed_changed_ && write_stream(options_.run_dir / names::kRetiredItems, stream_of(consumed_items_))) {
        consumed_changed_ = false;
    }
    if (queue_changed_ && write_stream(options_.run_dir / names::kRemotePresentation, queue_.trimmed_stream())) {
        queue_changed_ = false;
    }
}

// ---- host: late joiners, departures, world changes ---------------------------------------------

void PresentationRelay::catch_up(PeerSender& sender, const LobbySeam& lobby, std::uint32_t player) {
    if (!options_.host) return;
    for (const auto& [key, event] : consumed_items_) send_event(sender, event, kHostPlayer, player);
    for (const auto& [recruit, event] : confirmations_) send_event(sender, event, kHostPlayer, player);

    std::vector<const PresentationEvent*> combat;
    combat.reserve(lost_members_.size() + animals_.events().size());
    for (const auto& [target, event] : lost_members_) combat.push_back(&event);
    for (const auto& [key, event] : animals_.events()) combat.push_back(&event);
    // Clients test lost-member events by sequence, so the order matters: if target 3 has sequence
    // 90 and target 8 has 70, map order would send 90 first and the 70 would be dropped. Sorting
    // sends 70, then 90.
    std::stable_sort(combat.begin(), combat.end(), [](const PresentationEvent* a, const PresentationEvent* b) {
        return a->sequence < b->sequence;
    });
    for (const auto* event : combat) send_event(sender, *event, kHostPlayer, player);

    for (const auto& [owner, equipment] : arbiter_.latest_equipment()) {
        // The joining player needs no copy of its own equipment, and an owner no longer seated on
        // that member is left out.
        if (owner == player || !lobby.seat_check(owner, equipment.member)) continue;
        // Sent under the owner's number, so the newcomer files each under its own sender and later
        // snapshots from that owner follow on.
        send_event(sender, equipment, owner, player);
    }
}

void PresentationRelay::remove_player(std::uint32_t player) {
    // applied_ keeps its entries, so later events under the same player number must still carry
    // higher sequences to be accepted.
    arbiter_.remove_player(player);
}

void PresentationRelay::prune_by_seat_check(const LobbySeam& lobby) {
    // Collected first and removed afterwards, because remove_player() erases from the very map
    // being walked.
    std::vector<std::uint32_t> unseated;
    for (const auto& [owner, equipment] : arbiter_.latest_equipment()) {
        if (!lobby.seat_check(owner, equipment.member)) unseated.push_back(owner);
    }
    for (const auto owner : unseated) arbiter_.remove_player(owner);
}

// Drops what belonged to the old world, so that a late joiner is not sent its deaths and animals.
// Retired items and recruitment confirmations stay.
void PresentationRelay::host_world_changed() {
    lost_members_.clear();
    animals_.clear();
}

void PresentationRelay::snapshot_world_changed() {
    animals_.clear();
    // Set even if the table was already empty, so a client's file is rewritten without the old
    // world's animals.
    animals_changed_ = true;
}

PresentationCounts PresentationRelay::counts() const {
    PresentationCounts counts = counts_;
    // The arbiter keeps the conflict count itself, so it is filled into the returned copy.
    counts.equipment_conflicts = arbiter_.equipment_conflicts();
    return counts;
}

void PresentationRelay::log(const std::string& line) const {
    if (log_ != nullptr) log_->write(line);
}

}  // namespace tirramund::bridge
