// SessionTransport pairs on loopback with real ENet: admission, reconnection, commands, avatars,
// send gates, timeouts and heartbeats, statistics.

#include <chrono>
#include <stdexcept>

#include "tests/bridge/support/spine_transport_support.hpp"

namespace tirramund::bridge {
namespace {

using namespace spine_test;
using Type = TransportEventType;

// Binds port 0, so the system picks a free port and join() reads it back through local_port().
// EXPECT is used because ASSERT cannot return from a function with a result; after a failed open
// the endpoint is still returned. In the tests, host-> reaches the Endpoint (events, clock,
// service) and (*host)-> reaches the SessionTransport inside it.
std::unique_ptr<Endpoint> make_host(BridgeConfig config = test_config(identity(0), "Host")) {
    auto host = std::make_unique<Endpoint>(std::move(config));
    EXPECT_TRUE((*host)->open_host("127.0.0.1", 0)) << (*host)->last_error();
    return host;
}

// The timeout and heartbeat cases: participant `number` gives up on silence after one second.
BridgeConfig one_second_timeout_config(int number) {
    BridgeConfig config = test_config(identity(number));
    // 1000 is the smallest timeout the transport accepts; ConstructionChecksTheConfiguration shows
    // 999 refused.
    config.peer_timeout_ms = 1000;
    return config;
}

// Starts a client towards the host and pumps until it is welcomed or refused.
std::unique_ptr<Endpoint> join(Endpoint& host, BridgeConfig config, std::vector<Pumped*> others = {}) {
    auto client = std::make_unique<Endpoint>(std::move(config));
    EXPECT_TRUE((*client)->open_client("127.0.0.1", host->local_port()));
    // The list is taken by value so that host and client can be added to it. Callers name only the
    // clients that joined earlier and must go on being serviced during this attempt.
    others.push_back(&host);
    others.push_back(client.get());
    Endpoint* c = client.get();
    // A refusal ends the wait as successfully as a welcome does, so a caller that needs a session
    // must check session_established() itself.
    EXPECT_TRUE(pump_until(others, [c] {
        return (*c)->session_established() || c->count(Type::disconnected) > 0;
    }));
    return client;
}

TEST(SpineTransport, AdmitsAClientAndBothSidesSeeIt) {
    auto host = make_host();
    // A host has its session as soon as it opens, without any client: it is player 1 and counts
    // itself as the one participant.
    EXPECT_TRUE((*host)->session_established());
    EXPECT_EQ((*host)->own_player(), 1u);
    EXPECT_NE((*host)->session_id(), 0u);
    EXPECT_EQ((*host)->participants(), 1u);

    auto client = join(*host, test_config(identity(1), "Ann"));
    ASSERT_TRUE((*client)->session_established());
    EXPECT_EQ((*client)->own_player(), 2u);
    EXPECT_EQ((*client)->session_id(), (*host)->session_id());
    // The two sides count differently: the client stays at 1 after joining while the host goes to
    // 2.
    EXPECT_EQ((*client)->participants(), 1u);
    // join() stops when the client is established, so the host's own joined event is waited for
    // separately. That wait also makes the pointer from last() below usable without a null check.
    ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return host->count(Type::joined) == 1; }));
    EXPECT_EQ((*host)->participants(), 2u);

    const TransportEvent* joined = host->last(Type::joined);
    EXPECT_EQ(joined->player, 2u);
    EXPECT_EQ(joined->session, (*host)->session_id());
    EXPECT_EQ(joined->text, "Ann");
    const TransportEvent* welcomed = client->last(Type::welcomed);
    ASSERT_NE(welcomed, nullptr);
    EXPECT_EQ(welcomed->player, 2u);
    EXPECT_EQ(welcomed->welcome_sequences, WelcomeSequences{});
}

TEST(SpineTransport, RefusalsCarryTheirWordAndLeaveTheHostUnchanged) {
    BridgeConfig host_config = test_config(identity(0), "Host");
    host_config.access_code = "secret";
    auto host = make_host(host_config);

    // One refusal: the word the client must receive, and the single change that turns an otherwise
    // acceptable configuration into a refused one.
    struct Case {
        const char* word;
        std::function<void(BridgeConfig&)> change;
    };
    // Each entry alters one field only, so the word can come from that field alone. The access
    // code is compared with regard to case ("Secret" fails against "secret"), and a missing code
    // gets the same word as a wrong one.
    const std::vector<Case> cases = {
        {"protocol_mismatch", [](BridgeConfig& c) { c.protocol_version = 2; }},
        {"build_mismatch", [](BridgeConfig& c) { c.game_build = "5495394"; }},
        {"mod_mismatch", [](BridgeConfig& c) { c.fingerprint = "another-mod"; }},
        {"access_code", [](BridgeConfig& c) { c.access_code = "Secret"; }},
        {"access_code", [](BridgeConfig& c) { c.access_code.clear(); }},
    };
    for (const Case& c : cases) {
        // Every round uses the same identity. This works only because a refused connection does
        // not leave that identity active on the host; otherwise a later round would get another
        // word.
        BridgeConfig config = test_config(identity(1));
        config.access_code = "secret";
        c.change(config);
        auto client = join(*host, config);
        ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return client->count(Type::disconnected) == 1; }))
            << c.word;
        // The whole event list is compared, so the order is fixed too: first the word, then the
        // end of the connection, and no welcome before either.
        EXPECT_EQ(client->types(), (std::vector<Type>{Type::rejected, Type::disconnected})) << c.word;
        EXPECT_EQ(client->events[0].text, c.word);
        EXPECT_EQ((*client)->last_error(), c.word);
        // The code tells the client why the host ended the connection. Across these tests it is 0
        // for a close or reopen, 1 for a refusal, 2 for a protocol error and 3 for a timeout.
        EXPECT_TRUE(client->events[1].text.starts_with("enet_disconnect code=1 ")) << client->events[1].text;
        EXPECT_FALSE((*client)->session_established());
    }
    // Refused attempts must not reach the host's user at all, neither as joined nor as left.
    EXPECT_TRUE(host->events.empty());
    EXPECT_EQ((*host)->participants(), 1u);

    // Identity length is checked by the host too: the transport of a client refuses a short one
    // itself, so that case is sent raw (see the raw-frame suite); 16 bytes pass.
    BridgeConfig sixteen = test_config(std::string(16, 'x'));
    sixteen.access_code = "secret";
    auto admitted = join(*host, sixteen);
    EXPECT_TRUE((*admitted)->session_established());
    EXPECT_EQ((*admitted)->own_player(), 2u);  // refused connections took no player number
}

TEST(SpineTransport, IdentityActiveAndSessionFull) {
    auto host = make_host();
    auto first = join(*host, test_config(identity(1)));
    ASSERT_TRUE((*first)->session_established());

    // The first client stays in the pumped list, so the identity belongs to a connection that
    // still answers and the newcomer is refused at once. The next test leaves the old endpoint
    // out, and there the hello waits instead.
    auto twin = join(*host, test_config(identity(1)), {first.get()});
    EXPECT_EQ(twin->events.front().text, "identity_active");

    auto second = join(*host, test_config(identity(2)), {first.get()});
    auto third = join(*host, test_config(identity(3)), {first.get(), second.get()});
    ASSERT_TRUE((*third)->session_established());
    // Identities 1, 2 and 3 hold numbers 2, 3 and 4; the refused twin used none up.
    EXPECT_EQ((*third)->own_player(), 4u);

    // Identity 1 is active and the session is full, so both refusals would fit. The full session
    // wins, which fixes the order of the two checks. The limit is four participants with the host
    // included.
    auto fourth = join(*host, test_config(identity(1)), {first.get(), second.get(), third.get()});
    EXPECT_EQ(fourth->events.front().text, "session_full");
    auto fifth = join(*host, test_config(identity(9)), {first.get(), second.get(), third.get()});
    EXPECT_EQ(fifth->events.front().text, "session_full");
    EXPECT_EQ((*host)->participants(), 4u);
}

// A client whose bridge died without a word (its endpoint is no longer serviced, so it answers
// nothing) comes back under its identity while the host still holds its connection, in a full
// session: the hello waits, and once the old connection has been silent 2 s it is dropped as timed
// out and the newcomer takes its number and sequences; the others stay.
TEST(SpineTransport, ReturningIdentityTakesTheSeatOfItsSilentConnectionEvenInAFullSession) {
    auto host = make_host();
    auto dead = join(*host, test_config(identity(1)));
    auto second = join(*host, test_config(identity(2)), {dead.get()});
    auto third = join(*host, test_config(identity(3)), {dead.get(), second.get()});
    ASSERT_TRUE((*third)->session_established());
    // Sequence 40 is the mark that must come back in the newcomer's welcome. It has to reach the
    // host before the endpoint stops being serviced, hence the wait that follows.
    ASSERT_TRUE((*dead)->send_movement(40, 7, "pose", 0, false));
    ASSERT_TRUE(pump_until({host.get(), dead.get(), second.get(), third.get()},
                           [&] { return host->count(Type::movement) == 1; }));

    // join() cannot be used here: it pumps until the client is welcomed or refused, and neither
    // may happen before the host's clock is moved.
    auto back = std::make_unique<Endpoint>(test_config(identity(1)));
    ASSERT_TRUE((*back)->open_client("127.0.0.1", (*host)->local_port()));
    const std::vector<Pumped*> living = {host.get(), second.get(), third.get(), back.get()};
    pump_for(living, 300);  // connected and said hello; the host waits on the old connection
    EXPECT_FALSE((*back)->session_established());
    EXPECT_EQ(host->count(Type::left), 0u);

    // Only the host's clock moves, to just past the two seconds. The jump applies to its view of
    // the other clients as well, yet they must survive it: the short limit is for the connection
    // whose identity is asked for again.
    host->clock.advance_ms(2100);
    ASSERT_TRUE(pump_until(living, [&] { return (*back)->session_established(); }));
    EXPECT_EQ((*back)->own_player(), 2u);
    EXPECT_EQ(back->last(Type::welcomed)->welcome_sequences.movement, 40u);
    // The old connection leaves once and the new one joins, both as player 2, so the host's user
    // sees the seat change hands and the participant count ends at 4 again.
    ASSERT_EQ(host->count(Type::left), 1u);
    EXPECT_EQ(host->last(Type::left)->player, 2u);
    EXPECT_TRUE(host->last(Type::left)->text.starts_with("application_timeout identity_returned silent_ms="))
        << host->last(Type::left)->text;
    EXPECT_EQ(host->last(Type::joined)->player, 2u);
    EXPECT_EQ((*host)->participants(), 4u);
    EXPECT_TRUE((*second)->session_established());
    EXPECT_TRUE((*third)->session_established());
}

TEST(SpineTransport, ReconnectionKeepsPlayerNumberSequencesAndStoredResults) {
    auto host = make_host();
    {
        // The block destroys the first client before the second one with the same identity is
        // made.
        auto client = join(*host, test_config(identity(1)));
        // Each kind of message gets a sequence of its own (movement 5, command 7, presentation 9,
        // avatar 11), so a value stored under the wrong kind would show in the welcome.
        ASSERT_TRUE((*client)->send_movement(5, 40, "pose", 0, false));
        ASSERT_TRUE((*client)->send_command(7, 0, "join\t1"));
        ASSERT_TRUE((*client)->send_presentation(9, 40, bytes_of("event"), 0, 0));
        ASSERT_TRUE((*client)->send_avatar(11, 40, Bytes(1500, 'a'), 0));
        ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] {
            return host->count(Type::movement) && host->count(Type::command) && host->count(Type::presentation) &&
                   host->count(Type::avatar);
        }));
        // The arguments are the player number and the command's sequence: player 2, command 7.
        ASSERT_TRUE((*host)->complete_command(2, 7, "seated"));
        ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return client->count(Type::command_result) == 1; }));
        (*client)->close();
        // Only the host is pumped here, so close() must get the disconnect out without the client
        // being serviced again.
        ASSERT_TRUE(pump_until({host.get()}, [&] { return host->count(Type::left) == 1; }));
        EXPECT_TRUE(host->last(Type::left)->text.starts_with("enet_disconnect code=0"));
        EXPECT_EQ(host->last(Type::left)->player, 2u);
    }
    // The participant count drops at once, although number, sequences and answers are kept for the
    // identity.
    EXPECT_EQ((*host)->participants(), 1u);

    auto again = join(*host, test_config(identity(1)));
    ASSERT_TRUE((*again)->session_established());
    EXPECT_EQ((*again)->own_player(), 2u);
    // The fields are in the order command, movement, avatar, presentation, hence 7, 5, 11, 9 for
    // the sends above.
    EXPECT_EQ(again->last(Type::welcomed)->welcome_sequences, (WelcomeSequences{7, 5, 11, 9}));

    // The answer to command 7 is still held for this identity.
    ASSERT_TRUE((*again)->send_command(7, 0, "join\t1"));
    ASSERT_TRUE(pump_until({host.get(), again.get()}, [&] { return again->count(Type::command_result) == 1; }));
    EXPECT_EQ(text_of(again->last(Type::command_result)->payload), "seated");
    // The count stays at 1: the repeat was answered from the stored result and the host's user
    // never saw the command a second time.
    EXPECT_EQ(host->count(Type::command), 1u);

    // A new identity gets 3, since 2 remains tied to the first identity.
    auto newcomer = join(*host, test_config(identity(2)), {again.get()});
    EXPECT_EQ((*newcomer)->own_player(), 3u);
}

TEST(SpineTransport, CommandResendPendingAndExpired) {
    auto host = make_host();
    auto client = join(*host, test_config(identity(1)));
    const std::vector<Pumped*> both = {host.get(), client.get()};

    ASSERT_TRUE((*client)->send_command(3, 77, "release\t77"));
    ASSERT_TRUE(pump_until(both, [&] { return host->count(Type::command) == 1; }));
    // A copy, since later pumping can add events to the list that last() points into.
    const TransportEvent command = *host->last(Type::command);
    EXPECT_EQ(command.sequence, 3u);
    EXPECT_EQ(command.member, 77u);
    EXPECT_EQ(command.player, 2u);
    EXPECT_EQ(text_of(command.payload), "release\t77");

    ASSERT_TRUE((*client)->send_command(3, 77, "release\t77"));  // still pending: no answer at all
    // Nothing can be waited for when the point is that nothing arrives, so both sides run for a
    // fixed time before the counts are checked.
    pump_for(both, 100);
    EXPECT_EQ(host->count(Type::command), 1u);
    EXPECT_EQ(client->count(Type::command_result), 0u);

    // complete_command() succeeds once for each command that is waiting; an unknown sequence, an
    // unknown player or a second completion is reported as false and changes nothing.
    EXPECT_FALSE((*host)->complete_command(2, 4, "x"));  // never received
    EXPECT_FALSE((*host)->complete_command(5, 3, "x"));  // no such player
    ASSERT_TRUE((*host)->complete_command(2, 3, "released"));
    EXPECT_FALSE((*host)->complete_command(2, 3, "again"));  // already done
    ASSERT_TRUE(pump_until(both, [&] { return client->count(Type::command_result) == 1; }));
    ASSERT_TRUE((*client)->send_command(3, 77, "release\t77"));  // done: the stored answer again
    ASSERT_TRUE(pump_until(both, [&] { return client->count(Type::command_result) == 2; }));
    EXPECT_EQ(text_of(client->last(Type::command_result)->payload), "released");
    EXPECT_EQ(client->last(Type::command_result)->sequence, 3u);

    // Sequence 2 is sent after 3 and the host has no entry for it, so it can be neither run nor
    // answered from store. The client is told it expired, and the connection goes on.
    ASSERT_TRUE((*client)->send_command(2, 0, "old"));  // below the last and not held
    ASSERT_TRUE(pump_until(both, [&] { return client->count(Type::command_expired) == 1; }));
    EXPECT_EQ(client->last(Type::command_expired)->sequence, 2u);
    EXPECT_EQ(client->last(Type::command_expired)->player, 2u);
    EXPECT_EQ(host->count(Type::command), 1u);
    EXPECT_TRUE((*client)->session_established());
}

TEST(SpineTransport, SixtyFifthUnfinishedCommandEndsTheConnection) {
    auto host = make_host();
    auto client = join(*host, test_config(identity(1)));
    // The host completes none of these, so they pile up: 64 are handed to its user and the 65th
    // breaks the limit. The client's own sends all succeed, so the limit is kept by the host.
    for (std::uint64_t sequence = 1; sequence <= 65; ++sequence) ASSERT_TRUE((*client)->send_command(sequence, 0, "c"));
    ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return client->count(Type::disconnected) == 1; }));
    ASSERT_TRUE(pump_until({host.get()}, [&] { return host->count(Type::left) == 1; }));
    EXPECT_EQ(host->count(Type::command), 64u);
    const auto types = host->types();
    ASSERT_GE(types.size(), 3u);
    // The protocol error must come directly before left, because it carries the reason for the
    // departure that follows.
    EXPECT_EQ(types[types.size() - 2], Type::protocol_error);
    EXPECT_EQ(host->last(Type::protocol_error)->text, "command_backpressure");
    EXPECT_EQ(host->last(Type::left)->text, "");
    EXPECT_EQ((*host)->last_error(), "command_backpressure");
    EXPECT_TRUE(client->last(Type::disconnected)->text.starts_with("enet_disconnect code=2 "));
}

TEST(SpineTransport, AvatarsTravelInSlicesAndTheHostRelaysThem) {
    auto host = make_host();
    auto two = join(*host, test_config(identity(1)));
    auto three = join(*host, test_config(identity(2)), {two.get()});
    const std::vector<Pumped*> all = {host.get(), two.get(), three.get()};

    // 16384 bytes is the largest avatar send_avatar() accepts; SendGatesAndPreconditions shows one
    // byte more refused.
    Bytes blob(16384);
    // A varied pattern, so that damaged content shows: the product is cut to a byte, so index 9
    // gives 279 - 256 = 23. As 31 is odd, all 256 values occur before the pattern repeats.
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i * 31);
    ASSERT_TRUE((*two)->send_avatar(21, 55, blob, 0));
    ASSERT_TRUE(pump_until(all, [&] { return host->count(Type::avatar) == 1; }));
    const TransportEvent avatar = *host->last(Type::avatar);
    EXPECT_EQ(avatar.payload, blob);
    EXPECT_EQ(avatar.sequence, 21u);
    EXPECT_EQ(avatar.member, 55u);
    EXPECT_EQ(avatar.player, 2u);

    // The host forwards it as player 2's to everyone but player 2.
    ASSERT_TRUE((*host)->send_avatar(avatar.sequence, avatar.member, avatar.payload, 2));
    ASSERT_TRUE(pump_until(all, [&] { return three->count(Type::avatar) == 1; }));
    EXPECT_EQ(three->last(Type::avatar)->payload, blob);
    EXPECT_EQ(three->last(Type::avatar)->player, 2u);

    const Bytes small(1000, 's');
    // Player 0 stands for the sender itself, so the clients receive this as player 1's. It goes
    // out right after the relay because the host's send gate is kept per player.
    ASSERT_TRUE((*host)->send_avatar(3, 9, small, 0));
    // Client two has one avatar and client three has two: the earlier relay of player 2's avatar
    // never came back to its owner.
    ASSERT_TRUE(pump_until(all, [&] { return two->count(Type::avatar) == 1 && three->count(Type::avatar) == 2; }));
    EXPECT_EQ(two->last(Type::avatar)->payload, small);
    EXPECT_EQ(two->last(Type::avatar)->player, 1u);
    EXPECT_EQ(host->count(Type::avatar), 1u);
}

TEST(SpineTransport, MovementAndPresentationRecipients) {
    auto host = make_host();
    auto two = join(*host, test_config(identity(1)));
    auto three = join(*host, test_config(identity(2)), {two.get()});
    const std::vector<Pumped*> all = {host.get(), two.get(), three.get()};

    ASSERT_TRUE((*host)->send_movement(10, 5, "p2", 2, false));
    ASSERT_TRUE(pump_until(all, [&] { return three->count(Type::movement) == 1; }));
    EXPECT_EQ(three->last(Type::movement)->player, 2u);
    ASSERT_TRUE((*host)->send_movement(11, 6, "p1", 0, true));
    ASSERT_TRUE(pump_until(all, [&] { return two->count(Type::movement) == 1 && three->count(Type::movement) == 2; }));
    EXPECT_EQ(two->last(Type::movement)->sequence, 11u);  // never got player 2's own pose

    // The last two arguments are the player the data belongs to and the target. Target 3 reaches
    // that player alone; target 0 reaches everyone except the owner.
    ASSERT_TRUE((*host)->send_presentation(4, 5, bytes_of("to three"), 2, 3));
    ASSERT_TRUE((*host)->send_presentation(5, 5, bytes_of("to all but two"), 2, 0));
    ASSERT_TRUE((*host)->send_snapshot(1, "players\t3", 3));
    ASSERT_TRUE(pump_until(all, [&] { return three->count(Type::presentation) == 2 && three->count(Type::snapshot); }));
    // Gives a wrongly addressed message time to arrive before its absence is checked.
    pump_for(all, 50);
    EXPECT_EQ(two->count(Type::presentation), 0u);
    EXPECT_EQ(two->count(Type::snapshot), 0u);
    EXPECT_FALSE((*host)->send_presentation(6, 5, bytes_of("x"), 2, 9));  // no such target

    ASSERT_TRUE((*host)->send_snapshot(3, "players\t3\n", 0));
    // The sender does not compare sequences, so this call succeeds; the receiver drops a snapshot
    // older than the last it took. Client two never got snapshot 1, which was sent to player 3
    // only, so 3 is its first.
    ASSERT_TRUE((*host)->send_snapshot(2, "older", 0));  // reliable and in order: arrives, dropped
    ASSERT_TRUE(pump_until(all, [&] { return two->count(Type::snapshot) == 1 && three->count(Type::snapshot) == 2; }));
    pump_for(all, 50);
    EXPECT_EQ(two->count(Type::snapshot), 1u);
    EXPECT_EQ(text_of(two->last(Type::snapshot)->payload), "players\t3\n");
    EXPECT_EQ(two->last(Type::snapshot)->player, 1u);
}

// A broadcast is handed to every recipient there is, even when there is none: a lone host's own
// events count as sent (and get acknowledged) instead of waiting for someone to join. A named
// target without a live connection is still a failure.
TEST(SpineTransport, BroadcastsWithNobodyToReachSucceed) {
    auto host = make_host();
    SessionTransport& h = **host;
    EXPECT_TRUE(h.send_movement(1, 5, "h", 0, true));
    EXPECT_TRUE(h.send_presentation(1, 5, bytes_of("event"), 0, 0));
    EXPECT_TRUE(h.send_snapshot(1, "players\t1", 0));
    EXPECT_TRUE(h.send_avatar(1, 5, Bytes(10, 'a'), 0));
    EXPECT_FALSE(h.send_presentation(2, 5, bytes_of("event"), 0, 2));
    EXPECT_FALSE(h.send_snapshot(2, "players\t1", 2));
    // Success with nobody to reach must not be counted as traffic.
    EXPECT_EQ(h.statistics().tx_messages, 0u);

    // With one client, relaying its own data to everyone but it reaches nobody either.
    auto client = join(*host, test_config(identity(1)));
    ASSERT_TRUE((*client)->session_established());
    EXPECT_TRUE(h.send_movement(3, 5, "two", 2, false));
    EXPECT_TRUE(h.send_presentation(3, 5, bytes_of("two's"), 2, 0));
}

// flush() hands over what was sent since the last poll without servicing again, on every round:
// a poll that found nothing to send, or a flush with nothing queued, must not leave a later send
// waiting for the next poll.
TEST(SpineTransport, FlushHandsOverEachSendWithoutAnotherPoll) {
    auto host = make_host();
    auto client = join(*host, test_config(identity(1)));
    SessionTransport& h = **host;
    for (std::uint64_t sequence = 1; sequence <= 3; ++sequence) {
        // This poll has nothing to send, and the flush after it has nothing either. Both must
        // leave the transport ready for the real send below.
        host->service();
        h.flush();  // nothing queued
        // The due time is a multiple of the gate (1, 2, then 3 gates), so every send is exactly
        // one gate after the last and passes although the manual clock never moves.
        ASSERT_TRUE(h.send_movement(sequence, 5, "h", 0, true, static_cast<std::int64_t>(sequence) * kSendGateNs));
        h.flush();
        // Only the client is pumped. The host is not serviced again, so the message can arrive
        // only if flush() really sent it.
        ASSERT_TRUE(pump_until({client.get()}, [&] { return client->count(Type::movement) == sequence; }))
            << sequence;
    }
}

TEST(SpineTransport, SendGatesAndPreconditions) {
    auto host = make_host();
    auto client = join(*host, test_config(identity(1)));
    SessionTransport& c = **client;
    SessionTransport& h = **host;
    const Bytes blob(100, 'b');

    EXPECT_TRUE(c.send_movement(1, 5, "a", 0, false));
    EXPECT_FALSE(c.send_movement(2, 5, "a", 0, false));
    // 49 ms is too early and 50 ms is enough. The refusal at 49 ms must not restart the gate, or
    // the send one millisecond later would fail as well.
    client->clock.advance_ms(49);
    EXPECT_FALSE(c.send_movement(2, 5, "a", 0, false));
    client->clock.advance_ms(1);
    EXPECT_TRUE(c.send_movement(2, 5, "a", 0, false));
    EXPECT_TRUE(c.send_avatar(1, 5, blob, 0));  // its own gate
    EXPECT_FALSE(c.send_avatar(2, 5, blob, 0));
    client->clock.advance_ms(50);
    EXPECT_TRUE(c.send_avatar(2, 5, blob, 0));

    // A call refused for another reason does not move the gate.
    client->clock.advance_ms(50);
    // Sequence 0 and a payload of 1025 bytes are refused for themselves. The next send passes with
    // no further wait, which proves the gate stayed open; 1024 bytes is the largest movement
    // payload.
    EXPECT_FALSE(c.send_movement(0, 5, "a", 0, false));
    EXPECT_FALSE(c.send_movement(3, 5, std::string(1025, 'x'), 0, false));
    EXPECT_TRUE(c.send_movement(3, 5, std::string(1024, 'x'), 0, false));

    // The host gates per player; unknown or unconnected players are refused.
    EXPECT_TRUE(h.send_movement(1, 5, "h", 0, false));
    EXPECT_TRUE(h.send_movement(1, 5, "two", 2, true));
    EXPECT_FALSE(h.send_movement(2, 5, "h", 1, false));
    EXPECT_FALSE(h.send_movement(1, 5, "x", 7, true));
    EXPECT_FALSE(h.send_avatar(1, 5, blob, 7));

    EXPECT_FALSE(c.send_movement(9, 5, "a", 3, false));  // a client speaks only for itself
    // Sequences start at 1; 0 is refused for every kind of message tried here. A command payload
    // may have up to 65536 bytes.
    EXPECT_FALSE(c.send_command(0, 0, "x"));
    EXPECT_FALSE(c.send_command(1, 0, std::string(65537, 'x')));
    EXPECT_TRUE(c.send_command(1, 0, std::string(65536, 'x')));
    // Roles are fixed: a host sends no commands, while a client completes none and sends no
    // snapshots.
    EXPECT_FALSE(h.send_command(1, 0, "x"));
    EXPECT_FALSE(c.complete_command(2, 1, "x"));
    EXPECT_FALSE(c.send_snapshot(1, "s", 0));
    EXPECT_FALSE(h.send_snapshot(0, "s", 0));
    EXPECT_FALSE(c.send_presentation(1, 5, blob, 0, 1));  // a client has no targets
    EXPECT_FALSE(c.send_presentation(0, 5, blob, 0, 0));
    EXPECT_FALSE(c.send_presentation(1, 0, blob, 0, 0));
    // 8192 bytes is the limit for a presentation. The refused calls do not use up sequence 1,
    // which the last one then sends.
    EXPECT_FALSE(c.send_presentation(1, 5, Bytes(8193, 'p'), 0, 0));
    EXPECT_TRUE(c.send_presentation(1, 5, Bytes(8192, 'p'), 0, 0));
    // Opens the avatar gate first, so that the next two refusals come from member 0 and from the
    // size (16385) and not from the gate. The largest allowed avatar then passes in the same
    // instant.
    client->clock.advance_ms(50);
    EXPECT_FALSE(c.send_avatar(5, 0, blob, 0));
    EXPECT_FALSE(c.send_avatar(5, 5, Bytes(16385, 'a'), 0));
    EXPECT_TRUE(c.send_avatar(5, 5, Bytes(16384, 'a'), 0));
    // An empty blob has no slices to fail; it passes the gate like any other.
    client->clock.advance_ms(50);
    EXPECT_TRUE(c.send_avatar(6, 5, Bytes{}, 0));
    // Refused although the blob is fine: the empty avatar just before closed the gate.
    EXPECT_FALSE(c.send_avatar(7, 5, blob, 0));
    EXPECT_TRUE(h.send_avatar(2, 5, Bytes{}, 0));
}

// A scheduled caller passes the time each send was due; the gate then measures between due times,
// whatever the lateness of the calls themselves.
TEST(SpineTransport, SendGateMeasuresDueTimesWhenTheCallerGivesThem) {
    auto host = make_host();
    auto client = join(*host, test_config(identity(1)));
    SessionTransport& c = **client;
    constexpr std::int64_t kMsNs = 1'000'000;
    // An arbitrary due time of 7 s in nanoseconds; only the distances between due times matter to
    // the gate.
    const std::int64_t slot = 7'000 * kMsNs;
    const Bytes blob(10, 'b');

    EXPECT_TRUE(c.send_movement(1, 5, "a", 0, false, slot));
    EXPECT_TRUE(c.send_avatar(1, 5, blob, 0, slot));
    client->clock.advance_ms(47);  // on time after a late one: 47 ms apart, due 50 ms apart
    EXPECT_TRUE(c.send_movement(2, 5, "a", 0, false, slot + 50 * kMsNs));
    EXPECT_TRUE(c.send_avatar(2, 5, blob, 0, slot + 50 * kMsNs));
    EXPECT_FALSE(c.send_movement(3, 5, "a", 0, false, slot + 50 * kMsNs));  // the same slot again
    // The last accepted due time is slot + 50 ms, so this one is 49 ms later and fails, while slot
    // + 100 ms is 50 ms later and passes. The clock stays at 47 ms throughout, and the refused
    // calls leave the reference where it was.
    EXPECT_FALSE(c.send_movement(3, 5, "a", 0, false, slot + 99 * kMsNs));
    EXPECT_FALSE(c.send_avatar(3, 5, blob, 0, slot + 99 * kMsNs));
    EXPECT_TRUE(c.send_movement(3, 5, "a", 0, false, slot + 100 * kMsNs));
}

TEST(SpineTransport, ApplicationTimeoutAfterTheConfiguredSilence) {
    auto host = make_host(one_second_timeout_config(0));
    auto client = join(*host, one_second_timeout_config(1));
    ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return host->count(Type::joined) == 1; }));

    // Exactly the timeout is not yet too long. (The client's clock stands still: no heartbeats.)
    host->clock.advance_ms(1000);
    host->service();
    EXPECT_EQ(host->count(Type::left), 0u);
    // One more millisecond makes 1001 ms of silence, which is over the limit.
    host->clock.advance_ms(1);
    host->service();
    ASSERT_EQ(host->count(Type::left), 1u);
    const std::string reason = host->last(Type::left)->text;
    EXPECT_TRUE(reason.starts_with("application_timeout rtt_ms=")) << reason;
    EXPECT_NE(reason.find(" waiting_bytes="), std::string::npos);
    EXPECT_NE(reason.find(" throttle="), std::string::npos);
    // The two polls came 1000 ms and 1 ms after the ones before them on the manual clock, so the
    // largest gap is 1000. The round trip and throttle values come from real ENet and are only
    // checked for being there.
    EXPECT_TRUE(reason.ends_with(" max_poll_gap_ms=1000")) << reason;
    EXPECT_EQ((*host)->statistics().max_poll_gap_ms, 1000u);

    // The client has the same timeout, but its clock has not moved, so this end can come only from
    // the host's disconnect.
    ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return client->count(Type::disconnected) == 1; }));
    EXPECT_TRUE(client->last(Type::disconnected)->text.starts_with("enet_disconnect code=3 "));
    EXPECT_FALSE((*client)->session_established());
}

TEST(SpineTransport, ApplicationTimeoutBoundsAConnectionAttempt) {
    Endpoint client(one_second_timeout_config(1));
    auto listener = RawEnet::server();  // a port nobody answers from: the raw server is never serviced
    ASSERT_TRUE(client->open_client("127.0.0.1", listener->port()));
    client.service();
    EXPECT_EQ(client.count(Type::disconnected), 0u);
    // The limit also covers the time before a connection exists; without it this attempt would
    // still be open.
    client.clock.advance_ms(1001);
    client.service();
    ASSERT_EQ(client.count(Type::disconnected), 1u);
    EXPECT_TRUE(client.last(Type::disconnected)->text.starts_with("application_timeout"));
}

TEST(SpineTransport, HeartbeatsKeepAQuietSessionAlive) {
    auto host = make_host(one_second_timeout_config(0));
    auto client = join(*host, one_second_timeout_config(1));

    // Read after the join, so the welcome does not count towards the messages checked below.
    const auto received_before = (*client)->statistics().rx_messages;
    for (int step = 0; step < 12; ++step) {  // six seconds of manual time
        // Each step is half the timeout, and both clocks move together so that neither side sees
        // the other fall silent. The 15 ms of real pumping lets the heartbeats cross before the
        // next jump.
        host->clock.advance_ms(500);
        client->clock.advance_ms(500);
        pump_for({host.get(), client.get()}, 15);
    }
    EXPECT_EQ(host->count(Type::left), 0u);
    EXPECT_EQ(client->count(Type::disconnected), 0u);
    EXPECT_TRUE((*client)->session_established());
    EXPECT_GE((*client)->statistics().rx_messages - received_before, 5u);
}

TEST(SpineTransport, ReopeningDropsConnectionsWithCodeZeroAndNoEvents) {
    auto host = make_host();
    auto client = join(*host, test_config(identity(1)));
    ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return host->count(Type::joined) == 1; }));
    (*host)->send_snapshot(1, "queued", 0);
    // Reopens while the client is connected and a snapshot has just been sent, with no service in
    // between.
    ASSERT_TRUE((*host)->open_host("127.0.0.1", 0));
    EXPECT_TRUE((*host)->take_events().empty());
    EXPECT_EQ((*host)->participants(), 1u);
    // Reopening starts the counters afresh; the welcome and the snapshot sent before are no longer
    // in them.
    EXPECT_EQ((*host)->statistics().tx_messages, 0u);
    ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return client->count(Type::disconnected) == 1; }));
    EXPECT_TRUE(client->last(Type::disconnected)->text.starts_with("enet_disconnect code=0 "));
    EXPECT_EQ(host->count(Type::left), 0u);
}

TEST(SpineTransport, StatisticsCountTrafficAndIdleDefaults) {
    auto host = make_host();
    host->service();
    TransportStats idle = (*host)->statistics();
    // With no connection to take a minimum from, the figure is 32, ENet's full throttle scale.
    EXPECT_EQ(idle.minimum_packet_throttle, 32u);
    EXPECT_EQ(idle.waiting_data_bytes, 0u);

    auto client = join(*host, test_config(identity(1)));
    (*client)->send_command(1, 0, "c");
    ASSERT_TRUE(pump_until({host.get(), client.get()}, [&] { return host->count(Type::command) == 1; }));
    const TransportStats stats = (*client)->statistics();
    // Lower bounds only, since the number of packets and bytes on a real connection varies from
    // run to run.
    EXPECT_GE(stats.tx_messages, 2u);  // hello and command
    EXPECT_GE(stats.rx_messages, 1u);  // welcome
    EXPECT_GT(stats.tx_udp_bytes, 0u);
    EXPECT_GT(stats.rx_udp_bytes, 0u);
    EXPECT_GT(stats.tx_datagrams, 0u);
    EXPECT_GT(stats.rx_datagrams, 0u);
}

TEST(SpineTransport, OpenFailuresAndAddresses) {
    Endpoint any(test_config(identity(0)));
    EXPECT_TRUE(any->open_host("0.0.0.0", 0));
    EXPECT_NE(any->local_port(), 0u);
    // This is called on an open host. A failed open does not fall back to the earlier one: the
    // transport ends up closed.
    EXPECT_FALSE(any->open_host("nosuch.invalid", 0));
    EXPECT_EQ(any->last_error(), "bind_address");
    EXPECT_FALSE(any->is_open());
    // The address itself is readable, so the failure comes later, when the socket is bound, and
    // has its own word.
    EXPECT_FALSE(any->open_host("192.0.2.1", 0));  // not an address of this machine
    EXPECT_EQ(any->last_error(), "host_create");
    EXPECT_FALSE(any->open_client("nosuch.invalid", 27820));
    EXPECT_EQ(any->last_error(), "remote_address");
    EXPECT_FALSE(any->is_open());
    any->poll(0);  // nothing open: nothing happens
}

TEST(SpineTransport, PollWaitsAtMostFiftyMilliseconds) {
    auto host = make_host();
    // Real time, not the endpoint's manual clock, because poll() really blocks.
    const auto started = std::chrono::steady_clock::now();
    (*host)->poll(1000);
    const auto waited = std::chrono::steady_clock::now() - started;
    // 500 ms leaves a busy machine ten times the allowed wait, yet is only half of the 1000 ms
    // asked for, so an unlimited wait would still fail.
    EXPECT_LT(waited, std::chrono::milliseconds(500));
}

TEST(SpineTransport, ConstructionChecksTheConfiguration) {
    // Builds a transport and returns the text of the exception, or "(none)" if construction
    // succeeds, so a configuration wrongly accepted shows up in the comparison.
    const auto word = [](BridgeConfig config) -> std::string {
        try {
            SessionTransport transport(std::move(config));
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "(none)";
    };
    // One byte short of the 16 that an identity needs.
    EXPECT_EQ(word(test_config(std::string(15, 'i'))), "config");
    BridgeConfig slow = test_config(identity(1));
    slow.peer_timeout_ms = 999;
    EXPECT_EQ(word(slow), "config");
    BridgeConfig nameless = test_config(identity(1));
    nameless.player_name.assign(257, 'n');
    EXPECT_EQ(word(nameless), "config");

    // A default configuration is accepted, and the transport's own copy then holds an identity of
    // 32 characters.
    SessionTransport generated(BridgeConfig{});
    EXPECT_EQ(generated.config().identity.size(), 32u);
}

}  // namespace
}  // namespace tirramund::bridge
