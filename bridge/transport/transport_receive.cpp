// The receive rules of SessionTransport: what each role accepts, drops or treats as a protocol
// error, and which event a frame becomes. Any ProtocolError raised here ends the sending
// connection (see SessionTransport::on_receive).

#include <algorithm>

#include "bridge/transport/hello.hpp"
#include "bridge/transport/protocol_error.hpp"
#include "bridge/transport/session_transport.hpp"

namespace tirramund::bridge {

namespace {

// Applies the same presentation_within_limits test as send_presentation, for both roles, so a
// record our own sender would refuse also counts as a protocol error when it arrives.
void require_presentation_limits(const WireMessage& message) {
    if (!presentation_within_limits(message.sequence, message.member, message.payload.size()))
        throw ProtocolError("presentation_limit");
}

}  // namespace

// The newest event is the one lost when the queue is full, so what is already queued keeps its
// arrival order. Callers get no result back; the loss shows only in last_error_, and a sequence
// mark moved before the call stays moved.
void SessionTransport::queue_event(TransportEvent event) {
    if (events_.size() >= kEventQueueCapacity) {
        last_error_ = "event_queue_capacity";
        return;
    }
    events_.push_back(std::move(event));
}

// Copies the frame's identity, numbers and payload as they are. The text is passed separately
// because a frame has no such field, and welcome_sequences stays at its default, since `welcomed`
// and `joined` build their events by hand.
void SessionTransport::queue_message_event(TransportEventType type, const WireMessage& message, std::string text) {
    TransportEvent event;
    event.type = type;
    event.player = message.player;
    event.session = message.session;
    event.sequence = message.sequence;
    event.member = message.member;
    event.text = std::move(text);
    event.payload = message.payload;
    queue_event(std::move(event));
}

// ---------------------------------------------------------------------------------------------
// Host

void SessionTransport::receive_on_host(ConnectionId id, const WireMessage& message) {
    // A hello has to be handled before the lookup below: its connection has no participant record
    // yet and would fail with handshake_required.
    if (message.kind == kind_byte(MessageKind::hello)) {
        admit(id, message);
        return;
    }
    ParticipantRecord* record = admission_.admitted(id);
    if (record == nullptr) throw ProtocolError("handshake_required");
    // From here on message.player is known to be the player admitted on this connection. The
    // avatar handlers depend on that, as they use the number from the frame and not the record.
    if (message.session != session_id_ || message.player != record->player) throw ProtocolError("identity_mismatch");

    switch (static_cast<MessageKind>(message.kind)) {
        // A heartbeat makes no event, but it has still passed the admission and identity checks
        // above.
        case MessageKind::heartbeat:
            return;
        case MessageKind::avatar_chunk:
            receive_avatar_chunk(message);
            return;
        case MessageKind::command:
            receive_command(id, *record, message);
            return;
        case MessageKind::movement:
            if (message.payload.size() > kMovementPayloadMaxBytes) throw ProtocolError("movement_limit");
            // Stale or repeated poses are dropped without an error, since unreliable delivery can
            // reorder them. With the mark at 7, sequences 6 and 7 are ignored and 8 is queued and
            // becomes the mark. Sequence 0 can never pass.
            if (message.sequence <= record->last_movement_sequence) return;
            record->last_movement_sequence = message.sequence;
            queue_message_event(TransportEventType::movement, message);
            return;
        case MessageKind::avatar:
            receive_whole_avatar(message);
            return;
        case MessageKind::presentation:
            // Checked before the mark moves, so a refused record cannot raise the sequence that a
            // later welcome reports.
            require_presentation_limits(message);
            // Older sequences still count: presentation events are not superseded by newer ones.
            record->last_presentation_sequence = std::max(record->last_presentation_sequence, message.sequence);
            queue_message_event(TransportEventType::presentation, message);
            return;
        default:
            throw ProtocolError("host_message_kind");
    }
}

void SessionTransport::admit(ConnectionId id, const WireMessage& hello_frame) {
    // A second hello is refused in both stages: after admission, and while the first one still
    // waits in held_hellos_ for the old connection to prove alive or silent.
    if (admission_.admitted(id) != nullptr || held_hellos_.contains(id)) throw ProtocolError("duplicate_hello");
    admit_hello(id, decode_hello(hello_frame.payload));
}

// Takes the decoded hello instead of a frame because resolve_held_hellos calls it again later,
// when the frame is gone. One call ends in one of three ways: the hello is parked, the client is
// rejected, or it is admitted and told so.
void SessionTransport::admit_hello(ConnectionId id, const HelloPayload& hello) {
    AdmissionDecision decision = admission_.check(config_, hello);
    if (decision.held_by != 0) {
        const auto held = connections_.find(decision.held_by);
        // Silence of exactly kHeldConnectionSilenceNs still counts as alive, and then the hello
        // waits for a later decision. A holder missing from connections_ goes on to the drop,
        // which returns at once for an unknown id.
        if (held != connections_.end() && now() - heard_ns(held->second) <= kHeldConnectionSilenceNs) {
            hold_hello(id, hello, decision.held_by);
            return;
        }
        drop_silent_connection(decision.held_by, now());
        // The first decision was made while the old connection still held the identity, so it is
        // out of date after the drop and has to be made again.
        decision = admission_.check(config_, hello);
    }
    // If the identity is held even now, the newcomer is refused instead of waiting a second time.
    if (decision.held_by != 0) {
        send_reject(id, decision.held_reject_word);
        return;
    }
    if (decision.record == nullptr) {
        send_reject(id, decision.reject_word);
        return;
    }
    ParticipantRecord& record = *decision.record;
    admission_.admit(id, record);
    avatars_.discard_assembly(record.player);
    // The restart must come before the sequences are read below, so that a stream put back to 0 is
    // also reported as 0 in the welcome and in the `joined` event.
    std::string restarted = restart_sequences_at_edge(record);

    // These marks tell the client where each stream stands. If the movement mark is 41, the host
    // ignores poses up to 41 and the first one it accepts is 42.
    const WelcomeSequences sequences{record.commands.last_sequence(), record.last_movement_sequence,
                                     avatars_.last_complete(record.player), record.last_presentation_sequence};
    // The player field carries the number given to the receiver, not that of the sender;
    // receive_on_client takes its own_player_ from it.
    const WireMessage welcome{kind_byte(MessageKind::welcome), session_id_, 0, 0, record.player,
                              encode_welcome_payload(sequences)};
    send_frame(id, welcome);

    TransportEvent joined;
    joined.type = TransportEventType::joined;
    joined.player = record.player;
    joined.session = session_id_;
    joined.text = hello.player_name;
    joined.payload = welcome.payload;
    joined.welcome_sequences = sequences;
    joined.sequences_restarted = std::move(restarted);
    queue_event(std::move(joined));
}

// The record's PendingCommands decides what a sequence means; this method turns the verdict into
// an event, an answer or an error. Only a fresh command reaches the main loop, so resending one
// does not run it twice.
void SessionTransport::receive_command(ConnectionId id, ParticipantRecord& record, const WireMessage& message) {
    if (message.sequence == 0) throw ProtocolError("command_sequence");
    // The threshold lies below the queue's capacity: a fresh command is accepted at 3999 events at
    // most, so queue_event, with room for 4096, cannot drop it after it has been recorded.
    const bool queue_nearly_full = events_.size() >= kCommandBackpressureQueueDepth;
    switch (record.commands.receive(message.sequence, queue_nearly_full)) {
        case CommandReceipt::fresh:
            queue_message_event(TransportEventType::command, message);
            return;
        case CommandReceipt::resend_result: {
            // The stored result is sent again under the command's own sequence. This is how a
            // client that lost its connection before the answer gets it after rejoining.
            const CommandEntry* entry = record.commands.find(message.sequence);
            const WireMessage answer{kind_byte(MessageKind::command_result), session_id_, message.sequence, 0,
                                     record.player, entry->result};
            send_frame(id, answer);
            return;
        }
        // Nothing to send yet: the answer goes out when the main loop calls complete_command.
        case CommandReceipt::still_pending:
            return;
        case CommandReceipt::expired: {
            // Copying the request keeps its session, player, sequence and member, so the client
            // can match the notice to its command; just the kind and the payload change.
            WireMessage expired = message;
            expired.kind = kind_byte(MessageKind::command_expired);
            expired.payload.clear();
            send_frame(id, expired);
            return;
        }
        case CommandReceipt::backpressure:
            throw ProtocolError("command_backpressure");
    }
}

// ---------------------------------------------------------------------------------------------
// Both roles

void SessionTransport::receive_avatar_chunk(const WireMessage& message) {
    // Nothing comes back until a blob is whole, so most chunks end here. The event then takes
    // sequence and member from the completed blob, and the blob is moved to avoid copying it.
    auto completed = avatars_.add_chunk(message.player, message.sequence, message.member, message.payload);
    if (!completed) return;
    TransportEvent event;
    event.type = TransportEventType::avatar;
    event.player = message.player;
    event.session = message.session;
    event.sequence = completed->sequence;
    event.member = completed->member;
    event.payload = std::move(completed->blob);
    queue_event(std::move(event));
}

void SessionTransport::receive_whole_avatar(const WireMessage& message) {
    // The size is checked before accept_whole sees the sequence, so an oversized blob leaves the
    // avatar state untouched.
    if (message.payload.size() > kAvatarBlobMaxBytes) throw ProtocolError("avatar_limit");
    if (avatars_.accept_whole(message.player, message.sequence))
        queue_message_event(TransportEventType::avatar, message);
}

// ---------------------------------------------------------------------------------------------
// Client

void SessionTransport::receive_on_client(const WireMessage& message) {
    const auto kind = static_cast<MessageKind>(message.kind);
    // Handled before the session checks because send_reject fills in only kind and payload: a
    // refused client has no session to compare. The payload is the reject word itself, kept in
    // last_error_ and passed on as the event's text.
    if (kind == MessageKind::reject) {
        established_ = false;
        last_error_.assign(message.payload.begin(), message.payload.end());
        queue_message_event(TransportEventType::rejected, message, last_error_);
        return;
    }
    if (!established_) {
        if (kind == MessageKind::welcome) {
            if (message.session == 0 || message.player < kFirstClientPlayer) throw ProtocolError("welcome_identity");
            // Decoded before any member is set, so a malformed welcome throws while the client is
            // still unestablished and without an identity.
            const WelcomeSequences sequences = decode_welcome_payload(message.payload);
            session_id_ = message.session;
            own_player_ = message.player;
            established_ = true;
            TransportEvent welcomed;
            welcomed.type = TransportEventType::welcomed;
            welcomed.player = message.player;
            welcomed.session = message.session;
            welcomed.payload = message.payload;
            welcomed.welcome_sequences = sequences;
            queue_event(std::move(welcomed));
            return;
        }
        // Unreliable data may overtake the welcome; anything else this early is a stranger's.
        if (kind == MessageKind::movement || kind == MessageKind::avatar || kind == MessageKind::avatar_chunk) return;
        throw ProtocolError("session_mismatch");
    }
    // A repeated welcome for the current session passes this check but has no case below, so it
    // ends as client_message_kind.
    if (message.session != session_id_) throw ProtocolError("session_mismatch");

    switch (kind) {
        case MessageKind::heartbeat:
            return;
        case MessageKind::avatar_chunk:
            // On the host the identity check already ties the chunk to an admitted player; a
            // client accepts chunks about other players and has to rule out 0 itself.
            if (message.player == 0) throw ProtocolError("avatar_player");
            receive_avatar_chunk(message);
            return;
        case MessageKind::command_result:
            // The break leads to the throw at the end: an answer addressed to another player is a
            // protocol error, not something to ignore.
            if (message.player != own_player_) break;
            queue_message_event(TransportEventType::command_result, message);
            return;
        case MessageKind::command_expired:
            if (message.player != own_player_) break;
            queue_message_event(TransportEventType::command_expired, message);
            return;
        case MessageKind::snapshot:
            // Each snapshot replaces the one before, so an equal or older sequence is of no use
            // and is dropped.
            if (message.sequence <= last_snapshot_sequence_) return;
            last_snapshot_sequence_ = message.sequence;
            queue_message_event(TransportEventType::snapshot, message);
            return;
        case MessageKind::movement: {
            const auto found = client_movement_sequences_.find(message.player);
            // Every player has its own mark, since the host relays several pose streams over one
            // connection. An unknown player counts as 0, so its first pose needs a sequence of at
            // least 1.
            const std::uint64_t last = found == client_movement_sequences_.end() ? 0 : found->second;
            if (message.sequence <= last) return;
            // Keeps the table bounded: once it is full, poses of new players are ignored while
            // known players still get through.
            if (found == client_movement_sequences_.end() &&
                client_movement_sequences_.size() >= kClientMovementTableLimit)
                return;
            client_movement_sequences_[message.player] = message.sequence;
            queue_message_event(TransportEventType::movement, message);
            return;
        }
        case MessageKind::avatar:
            receive_whole_avatar(message);
            return;
        case MessageKind::presentation:
            require_presentation_limits(message);
            queue_message_event(TransportEventType::presentation, message);
            return;
        default:
            break;
    }
    throw ProtocolError("client_message_kind");
}

}  // namespace tirramund::bridge
