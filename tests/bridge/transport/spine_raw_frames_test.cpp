// Frames built by the test and sent with plain ENet calls, the way a misbehaving or foreign peer
// would: every receive rule of the host and of the client, and the protocol-error words.

#include <set>

#include "bridge/transport/avatar_chunks.hpp"
#include "exchange/byte_io.hpp"
#include "tests/bridge/support/spine_transport_support.hpp"

namespace tirramund::bridge {
namespace {

using namespace spine_test;
using Type = TransportEventType;
using Kind = MessageKind;

// Builds a slice payload as a u16 blob length, a u16 offset and that many filler bytes. The three
// arguments are not checked against each other, so a test can declare a 10-byte blob and supply
// only 9 bytes of it.
Bytes chunk_payload(std::uint16_t total, std::uint16_t offset, std::size_t bytes) {
    exchange::ByteWriter writer;
    writer.u16(total);
    writer.u16(offset);
    writer.raw(Bytes(bytes, 0x5A));
    return writer.take();
}

// ---------------------------------------------------------------------------------------------
// Host side: a raw ENet client talks to a SessionTransport host.

class SpineRawToHost : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, which connect_raw() then reads back through
    // local_port(). A failed ASSERT in SetUp keeps GoogleTest from running the test body.
    void SetUp() override {
        host = std::make_unique<Endpoint>(test_config(identity(0), "Host"));
        ASSERT_TRUE((*host)->open_host("127.0.0.1", 0));
    }

    // Stops at the ENet connection and sends no hello, so the peer is still unadmitted when it is
    // returned. The check is an EXPECT because GoogleTest's ASSERT macros only compile in
    // functions returning void.
    std::unique_ptr<RawEnet> connect_raw() {
        auto raw = RawEnet::client((*host)->local_port());
        RawEnet* r = raw.get();
        EXPECT_TRUE(pump_until({host.get(), r}, [r] { return r->connected; }));
        return raw;
    }

    // Connects and says hello; returns the peer once its welcome arrived.
    std::unique_ptr<RawEnet> admitted_raw(const std::string& who = identity(1)) {
        // Besides returning the peer, this stores the session and player from its welcome in the
        // fixture, where later frames take them from. Admitting another peer overwrites both. The
        // host's collected events are cleared, so a test counts from its own first frame.
        auto raw = connect_raw();
        raw->send(hello_frame(test_config(who, "Raw")));
        RawEnet* r = raw.get();
        EXPECT_TRUE(pump_until({host.get(), r}, [r] { return !r->frames(Kind::welcome).empty(); }));
        const WireMessage welcome = raw->frames(Kind::welcome).front();
        session = welcome.session;
        player = welcome.player;
        host->events.clear();
        return raw;
    }

    // Sends bytes and expects the host to end the connection with code 2 for `word`.
    void expect_protocol_error(RawEnet& raw, const Bytes& bytes, const std::string& word, bool was_admitted) {
        // The pump runs until the raw peer sees the disconnect, and only then are the host's
        // events read. The protocol error must come first, followed by a `left` for a peer that
        // had been admitted. A peer still in its handshake was never a participant, so the error
        // must stand alone.
        raw.send(bytes);
        RawEnet* r = &raw;
        ASSERT_TRUE(pump_until({host.get(), r}, [r] { return r->disconnect_code.has_value(); })) << word;
        EXPECT_EQ(*raw.disconnect_code, 2u) << word;
        ASSERT_FALSE(host->events.empty()) << word;
        EXPECT_EQ(host->events[0].type, Type::protocol_error) << word;
        EXPECT_EQ(host->events[0].text, word);
        // The word has to outlive the connection: last_error() is read after the peer has been
        // disconnected.
        EXPECT_EQ((*host)->last_error(), word);
        if (was_admitted) {
            ASSERT_EQ(host->events.size(), 2u) << word;
            EXPECT_EQ(host->events[1].type, Type::left);
            EXPECT_EQ(host->events[1].text, "");
            EXPECT_EQ(host->events[1].player, player);
        } else {
            EXPECT_EQ(host->events.size(), 1u) << word;
        }
        // The fixture's host is shared by all cases of a test, and the index checks above need an
        // empty list at the start of the next case.
        host->events.clear();
    }

    std::unique_ptr<Endpoint> host;
    // Both hold the values of the latest welcome and are zero until admitted_raw() has run.
    std::uint64_t session = 0;
    std::uint32_t player = 0;
};

// Each word is provoked by a frame with one defect, sent over a fresh connection that has not been
// admitted. The valid hello serves as the base for the damaged ones. The byte raised for the
// trailing case gets no carry, so it has to be below 255 in the base frame.
TEST_F(SpineRawToHost, WordsBeforeAdmission) {
    const Bytes hello = encode_frame(hello_frame(test_config(identity(1))));
    Bytes hello_trailing = hello;
    hello_trailing.push_back(0);
    hello_trailing[33] = static_cast<std::uint8_t>(hello_trailing[33] + 1);  // the frame length covers it
    Bytes bad_magic = hello;
    bad_magic[0] = 'X';

    // The payload follows the hello's layout: the protocol version, four strings of one character
    // and then the player name. With the others this short, only the 257 characters of the name
    // can break the string limit.
    exchange::ByteWriter oversized_name;
    oversized_name.u32(1);
    for (int i = 0; i < 4; ++i) oversized_name.text16("x");
    oversized_name.text16(std::string(257, 'n'));

    struct Case {
        const char* word;
        Bytes bytes;
    };
    // The two short frames fail at different depths. Twenty bytes end before byte 33, which
    // belongs to the length field, so the header itself is incomplete. Cutting just the last byte
    // leaves a whole header whose length no longer matches the payload. In the last case the frame
    // is sound, but its 3 payload bytes cannot hold the u32 that opens a hello.
    const std::vector<Case> cases = {
        {"magic", bad_magic},
        {"truncated", Bytes(hello.begin(), hello.begin() + 20)},
        {"payload_limit", Bytes(hello.begin(), hello.end() - 1)},
        {"handshake_required", encode_frame(frame(Kind::heartbeat, 0, 0, 0, 0))},
        {"handshake_required", encode_frame(frame(Kind::movement, 0, 1, 1, 2, bytes_of("pose")))},
        {"trailing_bytes", hello_trailing},
        {"string_limit", encode_frame(frame(Kind::hello, 0, 0, 0, 0, oversized_name.take()))},
        {"truncated", encode_frame(frame(Kind::hello, 0, 0, 0, 0, Bytes{1, 0, 0}))},
    };
    // A protocol error costs the peer its connection, so every case has to connect again.
    for (const Case& c : cases) {
        auto raw = connect_raw();
        expect_protocol_error(*raw, c.bytes, c.word, false);
    }
    // The one participant left is the host itself: none of the failed connections may have taken a
    // place.
    EXPECT_EQ((*host)->participants(), 1u);
}

TEST_F(SpineRawToHost, WordsAfterAdmission) {
    // Captures by reference, so the session and player are read when a slice is built, after the
    // admission that set them.
    const auto chunk = [&](std::uint16_t total, std::uint16_t offset, std::size_t bytes) {
        return encode_frame(frame(Kind::avatar_chunk, session, 1, 5, player, chunk_payload(total, offset, bytes)));
    };
    // The frames are stored as functions because the list is written before anyone is admitted.
    // Calling bytes() after admitted_raw() puts the current session and player in the header;
    // frames built up front would carry zeros and fail with identity_mismatch instead.
    struct Case {
        const char* word;
        std::function<Bytes()> bytes;
    };
    // The size cases go one byte over a limit: 1025 for a pose, 16385 for an avatar and 8193 for a
    // presentation event. A presentation also fails with a zero sequence or a zero member. Kinds
    // 13 and 0 are written as plain numbers in a WireMessage and earn the same word as kinds that
    // only a host may send. The last slice is one byte short: at offset 1000 of 1500 it should
    // carry 500 bytes, not 499.
    const std::vector<Case> cases = {
        {"duplicate_hello", [&] { return encode_frame(hello_frame(test_config(identity(1)))); }},
        {"identity_mismatch", [&] { return encode_frame(frame(Kind::heartbeat, session + 1, 0, 0, player)); }},
        {"identity_mismatch", [&] { return encode_frame(frame(Kind::heartbeat, session, 0, 0, player + 1)); }},
        {"command_sequence", [&] { return encode_frame(frame(Kind::command, session, 0, 0, player, bytes_of("c"))); }},
        {"movement_limit", [&] { return encode_frame(frame(Kind::movement, session, 1, 5, player, Bytes(1025, 'm'))); }},
        {"avatar_limit", [&] { return encode_frame(frame(Kind::avatar, session, 1, 5, player, Bytes(16385, 'a'))); }},
        {"presentation_limit", [&] { return encode_frame(frame(Kind::presentation, session, 0, 5, player, bytes_of("p"))); }},
        {"presentation_limit", [&] { return encode_frame(frame(Kind::presentation, session, 1, 0, player, bytes_of("p"))); }},
        {"presentation_limit", [&] { return encode_frame(frame(Kind::presentation, session, 1, 5, player, Bytes(8193, 'p'))); }},
        {"host_message_kind", [&] { return encode_frame(frame(Kind::welcome, session, 0, 0, player, Bytes(32, 0))); }},
        {"host_message_kind", [&] { return encode_frame(frame(Kind::snapshot, session, 1, 0, player, bytes_of("s"))); }},
        {"host_message_kind", [&] { return encode_frame(WireMessage{13, session, 0, 0, player, {}}); }},
        {"host_message_kind", [&] { return encode_frame(WireMessage{0, session, 0, 0, player, {}}); }},
        {"truncated", [&] { return encode_frame(frame(Kind::avatar_chunk, session, 1, 5, player, Bytes{1, 0, 0})); }},
        {"avatar_chunk_bounds", [&] { return chunk(0, 0, 0); }},
        {"avatar_chunk_bounds", [&] { return chunk(1500, 1000, 499); }},
    };
    // Every round joins with the same identity, so this also needs the host to let go of the
    // previous connection before the next hello.
    for (const Case& c : cases) {
        auto raw = admitted_raw();
        expect_protocol_error(*raw, c.bytes(), c.word, true);
    }

    // The second slice disagrees with the first about the blob's length.
    auto raw = admitted_raw();
    // Each slice is valid on its own: 1000 bytes at offset 0 of 2000, then 1000 bytes at offset
    // 1000 of 3000. They share sequence 1, so only the remembered total of 2000 can expose the
    // second one.
    raw->send(chunk(2000, 0, 1000));
    expect_protocol_error(*raw, chunk(3000, 1000, 1000), "avatar_chunk_identity", true);
}

// Reliable kinds on channel 0, poses unreliable on channel 1, avatar slices unsequenced on 1.
TEST_F(SpineRawToHost, EachKindTravelsAsTheCatalogueSays) {
    // One message of each sort goes out through the host's public send calls, and the raw peer
    // then inspects how ENet delivered it.
    auto raw = admitted_raw();
    ASSERT_TRUE((*host)->send_movement(1, 5, "pose", 0, true));
    ASSERT_TRUE((*host)->send_avatar(1, 5, Bytes(10, 'a'), 0));
    ASSERT_TRUE((*host)->send_snapshot(1, "players\t2", 0));
    ASSERT_TRUE((*host)->send_presentation(1, 5, bytes_of("event"), 0, 0));
    RawEnet* r = raw.get();
    // Waits for all four kinds, since ENet keeps no order between channels and the last one sent
    // need not be the last to arrive.
    ASSERT_TRUE(pump_until({host.get(), r}, [r] {
        return !r->frames(Kind::movement).empty() && !r->frames(Kind::avatar_chunk).empty() &&
               !r->frames(Kind::snapshot).empty() && !r->frames(Kind::presentation).empty();
    }));
    std::set<Kind> seen;
    // received and travel run in parallel: the same index gives a frame's bytes and the channel
    // and flags it came with. The welcome from the admission is still in the list, so it is
    // checked as a reliable kind too.
    for (std::size_t index = 0; index < raw->received.size(); ++index) {
        const auto kind = static_cast<Kind>(decode_frame(raw->received[index]).kind);
        const RawEnet::Travel travel = raw->travel[index];
        seen.insert(kind);
        const bool unreliable = kind == Kind::movement || kind == Kind::avatar_chunk;
        EXPECT_EQ(travel.channel, unreliable ? 1 : 0) << int(kind);
        EXPECT_EQ((travel.flags & ENET_PACKET_FLAG_RELIABLE) != 0, !unreliable) << int(kind);
        // ENet discards an unreliable packet that arrives after a newer one on its channel. That
        // suits poses, where only the latest counts, but a late avatar slice is still needed to
        // complete its blob, hence the unsequenced flag for slices alone.
        EXPECT_EQ((travel.flags & ENET_PACKET_FLAG_UNSEQUENCED) != 0, kind == Kind::avatar_chunk) << int(kind);
    }
    EXPECT_TRUE(seen.contains(Kind::welcome));
}

// A refusal differs from a protocol error: the peer first gets a reject frame with the reason,
// then disconnect code 1 instead of 2, and the host reports no event. The reject carries session 0
// and player 0 because neither was assigned.
TEST_F(SpineRawToHost, ShortIdentityRefusedAndSixteenAdmitted) {
    BridgeConfig short_identity = test_config(identity(1));
    short_identity.identity.assign(15, 'q');  // a SessionTransport would refuse to be built with it
    auto refused = connect_raw();
    refused->send(hello_frame(short_identity));
    RawEnet* r = refused.get();
    ASSERT_TRUE(pump_until({host.get(), r}, [r] { return r->disconnect_code.has_value(); }));
    EXPECT_EQ(*refused->disconnect_code, 1u);
    ASSERT_EQ(refused->frames(Kind::reject).size(), 1u);
    const WireMessage reject = refused->frames(Kind::reject).front();
    EXPECT_EQ(text_of(reject.payload), "identity_token");
    EXPECT_EQ(reject.session, 0u);
    EXPECT_EQ(reject.player, 0u);
    EXPECT_TRUE(host->events.empty());

    auto admitted = admitted_raw(std::string(16, 'q'));
    // The host is player 1, so the first peer admitted is player 2. The refused attempt before it
    // must not have used up that number.
    EXPECT_EQ(player, 2u);
    // The payload is four 8-byte sequences, all zero for an identity the host has not met before.
    EXPECT_EQ(admitted->frames(Kind::welcome).front().payload, Bytes(32, 0));
}

// Ten frames go out and five become events. Poses must rise strictly, so the second 5 and the 4
// are dropped, while presentations 8 and 3 both count. A whole avatar and a slice share one order,
// so the slice numbered 6 is dropped after the whole blob 6. A dropped frame does not end the
// connection, and the heartbeat leaves no event.
TEST_F(SpineRawToHost, SequenceRulesOnTheHost) {
    auto raw = admitted_raw();
    raw->send(frame(Kind::movement, session, 5, 9, player, bytes_of("a")));
    raw->send(frame(Kind::movement, session, 5, 9, player, bytes_of("equal: dropped")));
    raw->send(frame(Kind::movement, session, 4, 9, player, bytes_of("older: dropped")));
    raw->send(frame(Kind::presentation, session, 8, 9, player, bytes_of("p8")));
    raw->send(frame(Kind::presentation, session, 3, 9, player, bytes_of("p3 still counts")));
    raw->send(frame(Kind::avatar, session, 6, 9, player, bytes_of("whole")));
    raw->send(frame(Kind::avatar, session, 6, 9, player, bytes_of("same: dropped")));
    raw->send(frame(Kind::avatar_chunk, session, 6, 9, player, chunk_payload(10, 0, 10)));  // not newer
    raw->send(frame(Kind::heartbeat, session, 0, 0, player));
    raw->send(frame(Kind::movement, session, 6, 9, player, bytes_of("b")));
    RawEnet* r = raw.get();
    // The second pose is the last frame sent, which makes it the marker that the frames before it
    // have been dealt with.
    ASSERT_TRUE(pump_until({host.get(), r}, [&] { return host->count(Type::movement) == 2; }));
    EXPECT_EQ(host->types(), (std::vector<Type>{Type::movement, Type::presentation, Type::presentation, Type::avatar,
                                                Type::movement}));
    EXPECT_EQ(text_of(host->events[0].payload), "a");
    EXPECT_EQ(text_of(host->events[2].payload), "p3 still counts");
    EXPECT_EQ(text_of(host->events[3].payload), "whole");
    EXPECT_TRUE(raw->connected);

    // The command answered as expired copies the command's header.
    raw->send(frame(Kind::command, session, 10, 0, player, bytes_of("c")));
    // Number 9 arrives after 10, so it is too old to be carried out. Unlike a stale pose it gets
    // an answer, which lets the sender match it by sequence 9 and member 33.
    raw->send(frame(Kind::command, session, 9, 33, player, bytes_of("late")));
    ASSERT_TRUE(pump_until({host.get(), r}, [r] { return !r->frames(Kind::command_expired).empty(); }));
    const WireMessage expired = raw->frames(Kind::command_expired).front();
    EXPECT_EQ(expired, frame(Kind::command_expired, session, 9, 33, player));
}

// The host remembers a player's sequences by identity and hands them back in the next welcome.
// Blob 12 is complete in one slice of 1000 bytes, whereas blob 14 has only 1000 of its 2000 bytes
// when the peer leaves. The welcome must therefore name 12 for the avatar, not 14, along with 30
// for the presentation. The zeros belong to kinds this peer never sent.
TEST_F(SpineRawToHost, ReconnectingRawPeerGetsItsSequencesBack) {
    {
        auto raw = admitted_raw();
        raw->send(frame(Kind::avatar_chunk, session, 12, 9, player, chunk_payload(1000, 0, 1000)));
        raw->send(frame(Kind::avatar_chunk, session, 14, 9, player, chunk_payload(2000, 0, 1000)));  // partial
        raw->send(frame(Kind::presentation, session, 30, 9, player, bytes_of("p")));
        RawEnet* r = raw.get();
        ASSERT_TRUE(pump_until({host.get(), r}, [&] { return host->count(Type::presentation) == 1; }));
        // Leaves with a plain ENet disconnect. Waiting for `left` makes sure the host has closed
        // the old connection before the same identity says hello again.
        enet_peer_disconnect(raw->peer, 0);
        ASSERT_TRUE(pump_until({host.get(), r}, [&] { return host->count(Type::left) == 1; }));
    }
    auto again = admitted_raw();
    EXPECT_EQ(player, 2u);
    EXPECT_EQ(decode_welcome_payload(again->frames(Kind::welcome).front().payload), (WelcomeSequences{0, 0, 12, 30}));
    // The partial blob was dropped on admission: its second slice alone completes nothing.
    again->send(frame(Kind::avatar_chunk, session, 14, 9, player, chunk_payload(2000, 1000, 1000)));
    // An event that must not come cannot be waited for, so the test pumps for a fixed 50 ms and
    // then looks.
    pump_for({host.get(), again.get()}, 50);
    EXPECT_EQ(host->count(Type::avatar), 0u);
}

// With take_events off, the endpoint leaves the events inside the transport, where they pile up.
// The 3999 presentations and one command make 4000, and presentation 5000 makes 4001. The next
// command is refused, well short of the point where events are lost.
TEST_F(SpineRawToHost, EventQueueHoldsAtMost4096AndNewCommandsBackOffBeforeThat) {
    auto raw = admitted_raw();
    host->take_events = false;
    for (std::uint64_t sequence = 1; sequence <= 3999; ++sequence)
        raw->send(frame(Kind::presentation, session, sequence, 9, player, bytes_of("p")));
    raw->send(frame(Kind::command, session, 1, 0, player, bytes_of("fits: 4000th event")));
    raw->send(frame(Kind::presentation, session, 5000, 9, player, bytes_of("4001st")));
    RawEnet* r = raw.get();
    // The extra 1 is the hello, which the host has also counted as a received message.
    ASSERT_TRUE(pump_until({host.get(), r}, [&] { return (*host)->statistics().rx_messages >= 4001 + 1; }, 20000));
    raw->send(frame(Kind::command, session, 2, 0, player, bytes_of("queue holds 4001")));
    ASSERT_TRUE(pump_until({host.get(), r}, [r] { return r->disconnect_code.has_value(); }, 20000));
    EXPECT_EQ(*raw->disconnect_code, 2u);
    std::vector<TransportEvent> events = (*host)->take_events();
    // The 4001 queued events are followed by the protocol error at index 4001 and `left` at 4002.
    // Both still fit because commands are turned away below the full capacity.
    ASSERT_EQ(events.size(), 4003u);  // and the protocol error with its `left`
    EXPECT_EQ(events[3999].type, Type::command);
    EXPECT_EQ(events[4001].text, "command_backpressure");
    EXPECT_EQ(events[4002].type, Type::left);

    // Past 4096 events are dropped and the last error says so.
    auto second = admitted_raw(identity(2));
    host->take_events = false;
    for (std::uint64_t sequence = 1; sequence <= 4100; ++sequence)
        second->send(frame(Kind::presentation, session, sequence, 9, player, bytes_of("p")));
    RawEnet* s2 = second.get();
    // The hello of this peer is already in the count, so the wait below covers exactly the 4100
    // presentations.
    const auto before = (*host)->statistics().rx_messages;
    ASSERT_TRUE(pump_until({host.get(), s2}, [&] { return (*host)->statistics().rx_messages >= before + 4100; }, 20000));
    EXPECT_EQ((*host)->take_events().size(), kEventQueueCapacity);
    EXPECT_EQ((*host)->last_error(), "event_queue_capacity");
    // Overflow costs events but not the connection, in contrast to the command refused above.
    EXPECT_TRUE(second->connected);
}

// ---------------------------------------------------------------------------------------------
// Client side: a SessionTransport client connects to a raw ENet server.

class SpineRawToClient : public ::testing::Test {
protected:
    // Ends with the client's hello received but unanswered, so every test starts with a client
    // that is connected and not yet welcomed.
    void SetUp() override {
        server = RawEnet::server();
        client = std::make_unique<Endpoint>(test_config(identity(1), "Cli"));
        ASSERT_TRUE((*client)->open_client("127.0.0.1", server->port()));
        RawEnet* s = server.get();
        ASSERT_TRUE(pump_until({s, client.get()}, [s] { return !s->frames(Kind::hello).empty(); }));
    }

    // Player 3 becomes the client's own number, which decides whether a command's result is meant
    // for it. The `welcomed` event is cleared so that later checks of the whole event list start
    // from empty.
    void welcome(std::uint64_t session = kSession, std::uint32_t player = 3) {
        server->send(frame(Kind::welcome, session, 0, 0, player, encode_welcome_payload({1, 2, 3, 4})));
        ASSERT_TRUE(pump_until({server.get(), client.get()}, [&] { return (*client)->session_established(); }));
        client->events.clear();
    }

    // The client must report the error first and the loss of the connection second, with the word
    // only on the first event. The session has to be over by then as well.
    void expect_protocol_error(const WireMessage& message, const std::string& word) {
        server->send(message);
        RawEnet* s = server.get();
        ASSERT_TRUE(pump_until({s, client.get()}, [&] { return client->count(Type::disconnected) == 1; })) << word;
        EXPECT_EQ(client->types(), (std::vector<Type>{Type::protocol_error, Type::disconnected})) << word;
        EXPECT_EQ(client->events[0].text, word);
        EXPECT_EQ(client->events[1].text, "");
        EXPECT_FALSE((*client)->session_established());
        // Only the server is pumped here, so the client must already have sent its disconnect with
        // code 2 by the time it reported `disconnected`.
        ASSERT_TRUE(pump_until({s}, [s] { return s->disconnect_code.has_value(); })) << word;
        EXPECT_EQ(*server->disconnect_code, 2u) << word;
    }

    // Has to be nonzero, because a client refuses a welcome for session 0.
    static constexpr std::uint64_t kSession = 0xABCDEF;
    std::unique_ptr<RawEnet> server;
    std::unique_ptr<Endpoint> client;
};

// The header is all zeros because session and player are not known until the welcome. The literals
// below have to change together with the version, build and fingerprint that the client sends.
TEST_F(SpineRawToClient, HelloCarriesTheConfiguration) {
    const WireMessage hello = server->frames(Kind::hello).front();
    EXPECT_EQ(hello.session, 0u);
    EXPECT_EQ(hello.sequence, 0u);
    EXPECT_EQ(hello.member, 0u);
    EXPECT_EQ(hello.player, 0u);
    const HelloPayload payload = decode_hello(hello.payload);
    EXPECT_EQ(payload.protocol_version, 1u);
    EXPECT_EQ(payload.build, "5495393");
    EXPECT_EQ(payload.fingerprint, "tirramund-lua-bridge-v1");
    EXPECT_EQ(payload.access_code, "");
    EXPECT_EQ(payload.identity, identity(1));
    EXPECT_EQ(payload.player_name, "Cli");
}

// ENet orders packets only within a channel, so poses and slices on channel 1 can overtake the
// welcome on channel 0. Such early data is therefore no fault and vanishes without an event. A
// heartbeat has no such excuse and ends the connection.
TEST_F(SpineRawToClient, BeforeWelcomeUnreliableDataIsDroppedButHeartbeatEndsTheConnection) {
    server->send(frame(Kind::movement, kSession, 1, 1, 1, bytes_of("pose")));
    server->send(frame(Kind::avatar_chunk, kSession, 1, 1, 1, chunk_payload(10, 0, 10)));
    server->send(frame(Kind::avatar, kSession, 1, 1, 1, bytes_of("blob")));
    pump_for({server.get(), client.get()}, 50);
    EXPECT_TRUE(client->events.empty());
    expect_protocol_error(frame(Kind::heartbeat, kSession, 0, 0, 1), "session_mismatch");
}

// A snapshot travels reliably on channel 0 like the welcome, so it cannot have overtaken one, and
// getting it first is an error.
TEST_F(SpineRawToClient, SnapshotBeforeWelcomeIsSessionMismatch) {
    expect_protocol_error(frame(Kind::snapshot, kSession, 1, 0, 1, bytes_of("players\t1")), "session_mismatch");
}

// Session 0 means no session, so the welcome is refused although its player and payload are fine.
TEST_F(SpineRawToClient, WelcomeWithoutSession) {
    expect_protocol_error(frame(Kind::welcome, 0, 0, 0, 2, Bytes(32, 0)), "welcome_identity");
}

// Number 1 belongs to the host, so no client may be given it, even with a valid session.
TEST_F(SpineRawToClient, WelcomeForTheHostPlayer) {
    expect_protocol_error(frame(Kind::welcome, kSession, 0, 0, 1, Bytes(32, 0)), "welcome_identity");
}

// One byte short of the 32 needed, so the fourth sequence cannot be read.
TEST_F(SpineRawToClient, WelcomeShort) {
    expect_protocol_error(frame(Kind::welcome, kSession, 0, 0, 2, Bytes(31, 0)), "truncated");
}

// All four sequences can be read, but the byte left over still makes the payload invalid.
TEST_F(SpineRawToClient, WelcomeLong) {
    expect_protocol_error(frame(Kind::welcome, kSession, 0, 0, 2, Bytes(33, 0)), "trailing_bytes");
}

// The four sequences differ from each other, so two fields swapped in decoding would show.
TEST_F(SpineRawToClient, WelcomeGivesSessionPlayerAndSequences) {
    server->send(frame(Kind::welcome, kSession, 0, 0, 3, encode_welcome_payload({1, 2, 3, 4})));
    ASSERT_TRUE(pump_until({server.get(), client.get()}, [&] { return client->count(Type::welcomed) == 1; }));
    EXPECT_EQ((*client)->session_id(), kSession);
    EXPECT_EQ((*client)->own_player(), 3u);
    EXPECT_EQ(client->events[0].welcome_sequences, (WelcomeSequences{1, 2, 3, 4}));
    EXPECT_EQ(client->events[0].session, kSession);
}

// The name becomes part of the GoogleTest test name, so it must be unique in the list and use only
// letters, digits and underscores.
struct ClientWordCase {
    const char* name;
    WireMessage message;
    const char* word;
    // Its name, not its bytes, in test names and failure messages.
    friend void PrintTo(const ClientWordCase& c, std::ostream* out) { *out << c.name; }
};

// The base fixture is a plain Test, so the parameter has to come from WithParamInterface. This
// reuses the server, client and helpers of the tests without parameters.
class SpineRawToWelcomedClient : public SpineRawToClient, public ::testing::WithParamInterface<ClientWordCase> {};

TEST_P(SpineRawToWelcomedClient, EndsTheConnectionWithTheWord) {
    welcome();
    expect_protocol_error(GetParam().message, GetParam().word);
}

// Must stay equal to kSession, which is protected in the fixture and out of reach for the list
// below. If the two drifted apart, the cases would fail with session_mismatch before reaching
// their own rule.
constexpr std::uint64_t S = 0xABCDEF;
// The client is player 3 in session S when these arrive, so a result or an expiry for player 2 is
// not its own. The second welcome is well formed and wrong only because one was already accepted.
// The short slice has 9 of the 10 bytes it declares.
INSTANTIATE_TEST_SUITE_P(
    Words, SpineRawToWelcomedClient,
    ::testing::Values(
        ClientWordCase{"other_session", frame(Kind::heartbeat, S + 1, 0, 0, 1), "session_mismatch"},
        ClientWordCase{"second_welcome", frame(Kind::welcome, S, 0, 0, 3, Bytes(32, 0)), "client_message_kind"},
        ClientWordCase{"result_for_another", frame(Kind::command_result, S, 1, 0, 2, {}), "client_message_kind"},
        ClientWordCase{"expired_for_another", frame(Kind::command_expired, S, 1, 0, 2, {}), "client_message_kind"},
        ClientWordCase{"command_to_client", frame(Kind::command, S, 1, 0, 3, {}), "client_message_kind"},
        ClientWordCase{"hello_to_client", frame(Kind::hello, S, 0, 0, 0, {}), "client_message_kind"},
        ClientWordCase{"chunk_without_player", frame(Kind::avatar_chunk, S, 1, 1, 0, chunk_payload(10, 0, 10)),
                       "avatar_player"},
        ClientWordCase{"chunk_out_of_bounds", frame(Kind::avatar_chunk, S, 1, 1, 1, chunk_payload(10, 0, 9)),
                       "avatar_chunk_bounds"},
        ClientWordCase{"avatar_too_large", frame(Kind::avatar, S, 1, 1, 1, Bytes(16385, 0)), "avatar_limit"},
        ClientWordCase{"presentation_without_member", frame(Kind::presentation, S, 1, 0, 1, {}),
                       "presentation_limit"}),
    [](const ::testing::TestParamInfo<ClientWordCase>& param_info) { return std::string(param_info.param.name); });

// Eleven frames yield eight events: the repeated snapshot, the repeated pose and the heartbeat
// leave none. Poses are ordered per player, so number 3 for player 2 is accepted after number 7
// for player 1. Presentations have no order, so 2 after 9 counts. Snapshot 3 comes last and serves
// as the marker to wait for.
TEST_F(SpineRawToClient, SequenceRulesOnTheClient) {
    welcome();
    server->send(frame(Kind::snapshot, kSession, 2, 0, 1, bytes_of("s2")));
    server->send(frame(Kind::snapshot, kSession, 2, 0, 1, bytes_of("s2 again: dropped")));
    server->send(frame(Kind::movement, kSession, 7, 1, 1, bytes_of("m1-7")));
    server->send(frame(Kind::movement, kSession, 3, 1, 2, bytes_of("m2-3: its own order")));
    server->send(frame(Kind::movement, kSession, 7, 1, 1, bytes_of("m1-7 again: dropped")));
    server->send(frame(Kind::presentation, kSession, 9, 1, 1, bytes_of("p9")));
    server->send(frame(Kind::presentation, kSession, 2, 1, 1, bytes_of("p2: no order")));
    server->send(frame(Kind::command_result, kSession, 4, 0, 3, bytes_of("ok")));
    server->send(frame(Kind::command_expired, kSession, 5, 0, 3));
    server->send(frame(Kind::heartbeat, kSession, 0, 0, 1));
    server->send(frame(Kind::snapshot, kSession, 3, 0, 1, bytes_of("s3")));
    ASSERT_TRUE(pump_until({server.get(), client.get()}, [&] { return client->count(Type::snapshot) == 2; }));
    EXPECT_EQ(client->types(), (std::vector<Type>{Type::snapshot, Type::movement, Type::movement, Type::presentation,
                                                  Type::presentation, Type::command_result, Type::command_expired,
                                                  Type::snapshot}));
    EXPECT_EQ(client->events[2].player, 2u);
    EXPECT_TRUE((*client)->session_established());
}

TEST_F(SpineRawToClient, RejectEndsTheSessionWithItsWord) {
    welcome();
    // The reject carries session 0 although the client is in a session, and it must still be
    // obeyed rather than answered with session_mismatch.
    server->send(frame(Kind::reject, 0, 0, 0, 0, bytes_of("access_code")));
    ASSERT_TRUE(pump_until({server.get(), client.get()}, [&] { return client->count(Type::rejected) == 1; }));
    EXPECT_EQ(client->events[0].text, "access_code");
    EXPECT_EQ((*client)->last_error(), "access_code");
    EXPECT_FALSE((*client)->session_established());
    // Once the session is over, sending reports failure to the caller.
    EXPECT_FALSE((*client)->send_command(1, 0, "x"));
}

TEST_F(SpineRawToClient, ClientSlicesItsAvatarForTheHost) {
    welcome();
    Bytes blob(16384);
    // The pattern repeats every 256 bytes, which does not line up with slices of 1000. Any two of
    // the 17 slices would differ if swapped, so the final comparison also proves the offsets.
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE((*client)->send_avatar(8, 4, blob, 0));
    RawEnet* s = server.get();
    // 16384 bytes make 16 slices of 1000 and a last one of 384, hence 17.
    ASSERT_TRUE(pump_until({s, client.get()}, [s] { return s->frames(Kind::avatar_chunk).size() == 17; }));
    const auto chunks = server->frames(Kind::avatar_chunk);
    AvatarAssemblies assemblies;
    std::optional<CompletedAvatar> done;
    for (const WireMessage& chunk : chunks) {
        EXPECT_EQ(chunk.session, kSession);
        EXPECT_EQ(chunk.player, 3u);
        // add_chunk returns a value only when a slice completes the blob, so the result is kept
        // from whichever slice arrives last.
        if (auto completed = assemblies.add_chunk(chunk.player, chunk.sequence, chunk.member, chunk.payload))
            done = std::move(completed);
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(done->blob, blob);
}

}  // namespace
}  // namespace tirramund::bridge
