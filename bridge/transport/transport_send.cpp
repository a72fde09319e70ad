// SessionTransport's sending: frames to one peer or many, rejects, the send gates and the
// messages the loop, the lobby and the relay hand it.

#include "bridge/transport/session_transport.hpp"

#include <enet/enet.h>

#include <algorithm>

namespace tirramund::bridge {
namespace {

// Translates only the delivery mode; the channel comes from travel_of as well, so both sides of a
// message's transport are decided by its kind.
enet_uint32 enet_packet_flag(Delivery delivery) {
    switch (delivery) {
        case Delivery::reliable:
            return ENET_PACKET_FLAG_RELIABLE;
        case Delivery::unreliable_fragment:
            return ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
        case Delivery::unsequenced:
            return ENET_PACKET_FLAG_UNSEQUENCED;
    }
    // Reached only by a value outside the enumerators, which then gets the strictest delivery.
    return ENET_PACKET_FLAG_RELIABLE;
}

}  // namespace

// Id 0 means no connection, which is what connection_of gives for a player who is not connected.
// Targeted sends can therefore pass its result straight in and get false.
bool SessionTransport::send_frame(ConnectionId id, const WireMessage& message) {
    const auto found = connections_.find(id);
    if (id == 0 || found == connections_.end() || found->second.peer == nullptr) return false;
    return send_frame(found->second.peer, message);
}

bool SessionTransport::send_frame(ENetPeer* peer, const WireMessage& message) {
    const MessageTravel travel = travel_of(message.kind);
    if (!travel.sent) return false;
    const std::vector<std::uint8_t> bytes = encode_frame(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), enet_packet_flag(travel.delivery));
    if (packet == nullptr) return false;
    if (enet_peer_send(peer, travel.channel, packet) != 0) {
        // ENet takes over the packet only when the send succeeds. After a failure it is still
        // ours, and the reference count confirms that no queue holds it before it is destroyed.
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
        return false;
    }
    ++stats_.tx_messages;
    // enet_peer_send only queues the packet, so true means queued, not delivered. The flag records
    // that a flush is still due.
    unflushed_ = true;
    return true;
}

void SessionTransport::send_reject(ConnectionId id, std::string_view word) {
    WireMessage reject;
    reject.kind = kind_byte(MessageKind::reject);
    reject.payload.assign(word.begin(), word.end());
    send_frame(id, reject);
    if (const auto found = connections_.find(id); found != connections_.end() && found->second.peer != nullptr) {
        // The delayed disconnect lets ENet send the queued reject first; an immediate one would
        // discard it and the client would never learn the word.
        enet_peer_disconnect_later(found->second.peer, static_cast<enet_uint32>(DisconnectCode::rejected));
        unflushed_ = true;
    }
}

// Works out whose data is being sent, with 0 as the answer for "not allowed". Passing 0 or our own
// number means ourselves. A client can speak for nobody else, while the host may relay for a
// player who is connected at the moment.
std::uint32_t SessionTransport::sending_player(std::uint32_t player) const {
    if (player == 0 || player == own_player_) return own_player_;
    if (!is_host_ || admission_.connection_of(player) == 0) return 0;
    return player;
}

std::vector<ConnectionId> SessionTransport::recipients_except(std::uint32_t owner) const {
    // The host's own data has no connection to leave out, so 0 is used, which matches no real
    // recipient.
    const ConnectionId skipped = owner == own_player_ ? 0 : admission_.connection_of(owner);
    std::vector<ConnectionId> recipients = admission_.admitted_connections();
    std::erase(recipients, skipped);
    return recipients;
}

// Limits how often one player's stream is sent, with a separate mark per player. After a pass at
// time t, a call at t + kSendGateNs - 1 is refused and one at t + kSendGateNs passes. A caller may
// supply the due time in place of the clock.
bool SessionTransport::pass_gate(std::map<std::uint32_t, std::int64_t>& gate, std::uint32_t player,
                                 std::optional<std::int64_t> due_ns) {
    const std::int64_t current = due_ns ? *due_ns : now();
    const auto found = gate.find(player);
    if (found != gate.end() && current - found->second < kSendGateNs) return false;
    // Moved only on a pass, so refused attempts do not push the next slot further away. It moves
    // before the frame is sent, so a failed send uses up the slot too.
    gate[player] = current;
    return true;
}

// For clients only. The return value says whether the frame was queued; the outcome arrives later
// as a command_result or command_expired event. Sending the same sequence again is the way to ask
// for a stored answer.
bool SessionTransport::send_command(std::uint64_t sequence, std::uint64_t member, std::string_view payload) {
    if (!established_ || is_host_ || sequence == 0 || payload.size() > kCommandPayloadMaxBytes) return false;
    WireMessage command{kind_byte(MessageKind::command), session_id_, sequence, member, own_player_,
                        std::vector<std::uint8_t>(payload.begin(), payload.end())};
    return send_frame(server_, command);
}

// The host's counterpart to a `command` event. The result is stored in the participant record
// before anything is sent, which is why a failed send does not lose it.
bool SessionTransport::complete_command(std::uint32_t player, std::uint64_t sequence, std::string_view result) {
    if (!is_host_ || result.size() > kCommandResultMaxBytes) return false;
    ParticipantRecord* record = admission_.by_player(player);
    if (record == nullptr) return false;
    const std::vector<std::uint8_t> bytes(result.begin(), result.end());
    if (!record->commands.complete(sequence, bytes)) return false;
    // Stored either way: a client that is not connected now fetches it by resending the command.
    if (record->connection == 0) return true;
    WireMessage answer{kind_byte(MessageKind::command_result), session_id_, sequence, 0, player, bytes};
    return send_frame(record->connection, answer);
}

// A client sends its pose to the host alone, and the host spreads poses to the admitted clients.
// The receiver drops sequences that do not rise, so the caller must number each player's poses
// upwards from 1.
bool SessionTransport::send_movement(std::uint64_t sequence, std::uint64_t member, std::string_view payload,
                                     std::uint32_t player, bool echo_to_owner, std::optional<std::int64_t> due_ns) {
    if (!established_ || sequence == 0 || payload.size() > kMovementPayloadMaxBytes) return false;
    const std::uint32_t owner = sending_player(player);
    // The gate comes last, after every other check, so a call refused for its arguments does not
    // use up the player's slot.
    if (owner == 0 || !pass_gate(movement_gate_, owner, due_ns)) return false;
    const WireMessage movement{kind_byte(MessageKind::movement), session_id_, sequence, member, owner,
                               std::vector<std::uint8_t>(payload.begin(), payload.end())};
    if (!is_host_) return send_frame(server_, movement);
    const std::vector<ConnectionId> recipients =
        echo_to_owner ? admission_.admitted_connections() : recipients_except(owner);
    bool all = true;
    // send_frame stands left of the && so that it runs for every recipient, even after an earlier
    // one has failed.
    for (const ConnectionId id : recipients) all = send_frame(id, movement) && all;
    return all;
}

bool SessionTransport::send_avatar(std::uint64_t sequence, std::uint64_t member, std::span<const std::uint8_t> blob,
                                   std::uint32_t player, std::optional<std::int64_t> due_ns) {
    if (!established_ || sequence == 0 || member == 0 || blob.size() > kAvatarBlobMaxBytes)
        return false;
    const std::uint32_t owner = sending_player(player);
    // The gate counts whole blobs: once it is passed, all slices go out together.
    if (owner == 0 || !pass_gate(avatar_gate_, owner, due_ns)) return false;
    // One frame is reused for all slices. They share sequence and member, and only the payload
    // changes from one to the next.
    WireMessage chunk{kind_byte(MessageKind::avatar_chunk), session_id_, sequence, member, owner, {}};
    const std::vector<std::vector<std::uint8_t>> slices = slice_avatar(blob);
    if (is_host_) {
        // A lost slice only delays this blob; the next one replaces it, so a broadcast reports true.
        for (const ConnectionId id : recipients_except(owner)) {
            for (const auto& slice : slices) {
                chunk.payload = slice;
                send_frame(id, chunk);
            }
        }
        return true;
    }
    bool all = true;
    for (const auto& slice : slices) {
        chunk.payload = slice;
        // Unlike the host's broadcast, a client reports false if even one slice could not be
        // queued, though it still tries the rest.
        all = send_frame(server_, chunk) && all;
    }
    return all;
}

// There is no send gate here, because a newer presentation record does not replace an older one
// and skipping one would lose it.
bool SessionTransport::send_presentation(std::uint64_t sequence, std::uint64_t member,
                                         std::span<const std::uint8_t> payload, std::uint32_t player,
                                         std::uint32_t target) {
    if (!established_ || !presentation_within_limits(sequence, member, payload.size())) return false;
    const std::uint32_t owner = sending_player(player);
    if (owner == 0) return false;
    const WireMessage presentation{kind_byte(MessageKind::presentation), session_id_, sequence, member, owner,
                                   std::vector<std::uint8_t>(payload.begin(), payload.end())};
    // A client can reach only the host, so naming a target fails before anything is sent.
    if (!is_host_) return target == 0 && send_frame(server_, presentation);
    if (target != 0) return send_frame(admission_.connection_of(target), presentation);
    const std::vector<ConnectionId> recipients = recipients_except(owner);
    bool all = true;
    for (const ConnectionId id : recipients) all = send_frame(id, presentation) && all;
    return all;
}

// Host only. Clients keep a single snapshot mark, so targeted and broadcast snapshots need one
// rising sequence between them: after a targeted 5, that client ignores a broadcast numbered 5 or
// lower.
bool SessionTransport::send_snapshot(std::uint64_t sequence, std::string_view payload, std::uint32_t target) {
    if (!established_ || !is_host_ || sequence == 0 || payload.size() > kSnapshotPayloadMaxBytes) return false;
    const WireMessage snapshot{kind_byte(MessageKind::snapshot), session_id_, sequence, 0, kHostPlayer,
                               std::vector<std::uint8_t>(payload.begin(), payload.end())};
    if (target != 0) return send_frame(admission_.connection_of(target), snapshot);
    const std::vector<ConnectionId> recipients = admission_.admitted_connections();
    bool all = true;
    for (const ConnectionId id : recipients) all = send_frame(id, snapshot) && all;
    return all;
}

}  // namespace tirramund::bridge
