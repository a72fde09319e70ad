// The wire codec, the fixed payloads and the transport's tables, without ENet.

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "bridge/transport/admission.hpp"
#include "bridge/transport/avatar_chunks.hpp"
#include "bridge/transport/hello.hpp"
#include "bridge/transport/identity.hpp"
#include "bridge/transport/message_catalogue.hpp"
#include "bridge/transport/pending_commands.hpp"
#include "bridge/transport/protocol_error.hpp"
#include "bridge/transport/transport_stats.hpp"
#include "bridge/transport/wire_codec.hpp"
#include "exchange/byte_io.hpp"

namespace tirramund::bridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string word_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProtocolError& error) {
        return error.word();
    }
    return "(none)";
}

Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(SpineFrameCodec, RoundTripsEveryFieldLittleEndian) {
    const WireMessage message{kind_byte(MessageKind::movement), 0x0102030405060708u, 9, 10, 0xA1B2C3D4u, {1, 2, 3}};
    const Bytes bytes = encode_frame(message);
    ASSERT_EQ(bytes.size(), kFrameHeaderBytes + 3);
    EXPECT_EQ((Bytes{bytes.begin(), bytes.begin() + 5}), (Bytes{'T', 'R', 'P', '1', 6}));
    EXPECT_EQ(bytes[5], 0x08);  // session, low byte first
    EXPECT_EQ(bytes[12], 0x01);
    EXPECT_EQ(bytes[29], 0xD4);  // player
    EXPECT_EQ(bytes[33], 3);     // payload length
    EXPECT_EQ(decode_frame(bytes), message);
}

TEST(SpineFrameCodec, HeaderAndLengthFailures) {
    const Bytes empty_frame = encode_frame(WireMessage{kind_byte(MessageKind::heartbeat), 1, 0, 0, 2, {}});
    ASSERT_EQ(empty_frame.size(), 37u);
    EXPECT_NO_THROW(decode_frame(empty_frame));

    Bytes with_payload = encode_frame(WireMessage{kind_byte(MessageKind::command), 1, 1, 0, 2, pattern(10)});
    Bytes one_more = with_payload;
    one_more.push_back(0);
    Bytes one_fewer(with_payload.begin(), with_payload.end() - 1);
    Bytes too_long = empty_frame;
    too_long[33] = 0x01;  // 65537
    too_long[34] = 0x00;
    too_long[35] = 0x01;
    Bytes bad_magic = empty_frame;
    bad_magic[3] = '2';

    struct Case {
        const char* name;
        Bytes bytes;
        const char* word;
    };
    const std::vector<Case> cases = {
        {"36 bytes", Bytes(empty_frame.begin(), empty_frame.end() - 1), "truncated"},
        {"3 bytes", Bytes{'T', 'R', 'P'}, "truncated"},
        {"magic only", Bytes{'T', 'R', 'P', '1'}, "truncated"},
        {"bad magic", bad_magic, "magic"},
        {"one byte more than the length", one_more, "payload_limit"},
        {"one byte fewer than the length", one_fewer, "payload_limit"},
        {"length 65537", too_long, "payload_limit"},
    };
    for (const Case& c : cases) EXPECT_EQ(word_of([&] { decode_frame(c.bytes); }), c.word) << c.name;

    // 65536 payload bytes are the most a frame holds.
    const Bytes largest = encode_frame(WireMessage{kind_byte(MessageKind::snapshot), 1, 1, 0, 1, Bytes(65536, 'x')});
    EXPECT_EQ(decode_frame(largest).payload.size(), 65536u);
}

TEST(SpineWelcomePayload, FourSequencesExactly) {
    const WelcomeSequences sequences{1, 2, 3, 0xFFFFFFFFFFFFFFFFu};
    Bytes payload = encode_welcome_payload(sequences);
    ASSERT_EQ(payload.size(), kWelcomePayloadBytes);
    EXPECT_EQ(decode_welcome_payload(payload), sequences);
    payload.push_back(0);
    EXPECT_EQ(word_of([&] { decode_welcome_payload(payload); }), "trailing_bytes");
    payload.resize(31);
    EXPECT_EQ(word_of([&] { decode_welcome_payload(payload); }), "truncated");
}

TEST(SpineHello, RoundTripAndParsingFailures) {
    BridgeConfig config;
    config.identity = "0123456789abcdef";
    config.access_code = "code";
    const HelloPayload hello = hello_from_config(config);
    const Bytes bytes = encode_hello(hello);
    EXPECT_EQ(decode_hello(bytes), hello);

    Bytes trailing = bytes;
    trailing.push_back('!');
    exchange::ByteWriter long_text;
    long_text.u32(1);
    long_text.text16(std::string(257, 'b'));
    exchange::ByteWriter beyond_end;
    beyond_end.u32(1);
    beyond_end.u16(5);
    beyond_end.raw(Bytes{'a', 'b'});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* word;
    };
    const std::vector<Case> cases = {
        {"version cut short", Bytes{1, 0, 0}, "truncated"},
        {"no length after the version", Bytes{1, 0, 0, 0}, "truncated"},
        {"half a length", Bytes{1, 0, 0, 0, 7}, "truncated"},
        {"name missing", Bytes(bytes.begin(), bytes.end() - 8), "truncated"},
        {"text above 256", long_text.take(), "string_limit"},
        {"length beyond the bytes", beyond_end.take(), "string_limit"},
        {"byte after the name", trailing, "trailing_bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(word_of([&] { decode_hello(c.bytes); }), c.word) << c.name;

    HelloPayload oversized = hello;
    oversized.player_name.assign(257, 'n');
    EXPECT_EQ(word_of([&] { encode_hello(oversized); }), "string_limit");
}

TEST(SpineIdentity, ThirtyTwoLowerHexWithOddHalves) {
    const std::string first = generate_identity();
    ASSERT_EQ(first.size(), 32u);
    for (const char c : first) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << first;
    EXPECT_EQ(std::stoull(first.substr(0, 16), nullptr, 16) & 1, 1u);
    EXPECT_EQ(std::stoull(first.substr(16), nullptr, 16) & 1, 1u);
    EXPECT_NE(first, generate_identity());
    EXPECT_EQ(generate_session_id() & 1, 1u);
}

TEST(SpinePendingCommands, ResendPendingExpiredAndBackpressure) {
    PendingCommands commands;
    EXPECT_EQ(commands.receive(5, false), CommandReceipt::fresh);
    EXPECT_EQ(commands.receive(5, false), CommandReceipt::still_pending);
    EXPECT_EQ(commands.receive(3, false), CommandReceipt::expired);  // below the last, never held
    const Bytes result{'o', 'k'};
    EXPECT_TRUE(commands.complete(5, result));
    EXPECT_FALSE(commands.complete(5, result));  // already done
    EXPECT_FALSE(commands.complete(6, result));  // never received
    EXPECT_EQ(commands.receive(5, false), CommandReceipt::resend_result);
    EXPECT_EQ(commands.find(5)->result, result);
    EXPECT_EQ(commands.unfinished(), 0u);

    // A new command is refused while the event queue is nearly full, and nothing is entered.
    EXPECT_EQ(commands.receive(6, true), CommandReceipt::backpressure);
    EXPECT_EQ(commands.last_sequence(), 5u);
    for (std::uint64_t sequence = 6; sequence < 6 + kUnfinishedCommandsLimit; ++sequence)
        ASSERT_EQ(commands.receive(sequence, false), CommandReceipt::fresh);
    EXPECT_EQ(commands.receive(100, false), CommandReceipt::backpressure);
    EXPECT_TRUE(commands.complete(6, {}));
    EXPECT_EQ(commands.receive(100, false), CommandReceipt::fresh);
}

TEST(SpinePendingCommands, PrunesOldestDoneEntriesByCountAndBytes) {
    PendingCommands commands;
    for (std::uint64_t sequence = 1; sequence <= kStoredCommandsLimit + 1; ++sequence) {
        ASSERT_EQ(commands.receive(sequence, false), CommandReceipt::fresh);
        ASSERT_TRUE(commands.complete(sequence, Bytes{1}));
    }
    EXPECT_EQ(commands.size(), kStoredCommandsLimit);
    EXPECT_EQ(commands.find(1), nullptr);
    EXPECT_EQ(commands.receive(1, false), CommandReceipt::expired);  // pruned
    EXPECT_EQ(commands.stored_result_bytes(), kStoredCommandsLimit);

    // Unfinished entries are never pruned; results beyond 8 MiB push out the oldest done ones.
    PendingCommands by_bytes;
    ASSERT_EQ(by_bytes.receive(1, false), CommandReceipt::fresh);  // stays unfinished
    const Bytes big(65536, 'r');
    for (std::uint64_t sequence = 2; sequence <= 130; ++sequence) {
        ASSERT_EQ(by_bytes.receive(sequence, false), CommandReceipt::fresh);
        ASSERT_TRUE(by_bytes.complete(sequence, big));
    }
    EXPECT_LE(by_bytes.stored_result_bytes(), kStoredResultBytesLimit);
    EXPECT_NE(by_bytes.find(1), nullptr);
    EXPECT_EQ(by_bytes.find(2), nullptr);
    EXPECT_NE(by_bytes.find(130), nullptr);
}

TEST(SpineAvatarSlices, SixteenKilobytesInSeventeenSlicesAndOneThousandInOne) {
    const Bytes blob = pattern(16384);
    const auto slices = slice_avatar(blob);
    ASSERT_EQ(slices.size(), 17u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(slices[i].size(), 4u + 1000u);
    EXPECT_EQ(slices[16].size(), 4u + 384u);
    exchange::ByteReader last(slices[16]);
    EXPECT_EQ(last.u16(), 16384);
    EXPECT_EQ(last.u16(), 16000);

    const auto single = slice_avatar(pattern(1000));
    ASSERT_EQ(single.size(), 1u);
    exchange::ByteReader only(single[0]);
    EXPECT_EQ(only.u16(), 1000);
    EXPECT_EQ(only.u16(), 0);

    EXPECT_TRUE(slice_avatar({}).empty());
    EXPECT_TRUE(slice_avatar(pattern(16385)).empty());
}

TEST(SpineAvatarAssembly, ReassemblesInAnyOrderAndDropsOldSequences) {
    AvatarAssemblies assemblies;
    const Bytes blob = pattern(2500);
    auto slices = slice_avatar(blob);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_FALSE(assemblies.add_chunk(2, 7, 40, slices[2]));
    EXPECT_FALSE(assemblies.add_chunk(2, 7, 40, slices[0]));
    EXPECT_FALSE(assemblies.add_chunk(2, 7, 40, slices[0]));  // a duplicate slice changes nothing
    const auto done = assemblies.add_chunk(2, 7, 40, slices[1]);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->blob, blob);
    EXPECT_EQ(done->member, 40u);
    EXPECT_EQ(assemblies.last_complete(2), 7u);
    EXPECT_EQ(assemblies.open_assemblies(), 0u);
    EXPECT_FALSE(assemblies.add_chunk(2, 7, 40, slices[0]));  // not above the last complete blob
    EXPECT_EQ(assemblies.open_assemblies(), 0u);
    EXPECT_FALSE(assemblies.accept_whole(2, 7));
    EXPECT_TRUE(assemblies.accept_whole(2, 8));
}

TEST(SpineAvatarAssembly, NewerSlicesDiscardOlderAndFifthPlayerEvictsOldest) {
    AvatarAssemblies assemblies;
    const auto older = slice_avatar(pattern(2000));
    const Bytes newer_blob(1500, 'n');
    const auto newer = slice_avatar(newer_blob);
    EXPECT_FALSE(assemblies.add_chunk(3, 10, 1, older[0]));
    EXPECT_FALSE(assemblies.add_chunk(3, 11, 1, newer[0]));  // restarts the assembly at 11
    EXPECT_FALSE(assemblies.add_chunk(3, 10, 1, older[1]));  // older: ignored
    const auto done = assemblies.add_chunk(3, 11, 1, newer[1]);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->blob, newer_blob);

    for (std::uint32_t player = 2; player <= 5; ++player)
        EXPECT_FALSE(assemblies.add_chunk(player, 20, 1, older[0]));
    EXPECT_EQ(assemblies.open_assemblies(), 4u);
    EXPECT_FALSE(assemblies.add_chunk(6, 20, 1, older[0]));  // evicts player 2's
    EXPECT_EQ(assemblies.open_assemblies(), 4u);
    EXPECT_FALSE(assemblies.add_chunk(2, 20, 1, older[1]));  // player 2 starts over: not complete
    EXPECT_TRUE(assemblies.add_chunk(4, 20, 1, older[1]));   // player 4 kept its first slice
}

TEST(SpineAvatarAssembly, BoundsAndIdentityFailures) {
    const auto chunk = [](std::uint16_t total, std::uint16_t offset, std::size_t bytes) {
        exchange::ByteWriter writer;
        writer.u16(total);
        writer.u16(offset);
        writer.raw(Bytes(bytes, 1));
        return writer.take();
    };
    struct Case {
        const char* name;
        Bytes payload;
        const char* word;
    };
    const std::vector<Case> cases = {
        {"three bytes", Bytes{1, 0, 0}, "truncated"},
        {"total 0", chunk(0, 0, 0), "avatar_chunk_bounds"},
        {"total 16385", chunk(16385, 0, 1000), "avatar_chunk_bounds"},
        {"offset at the total", chunk(2000, 2000, 0), "avatar_chunk_bounds"},
        {"offset not a multiple of 1000", chunk(2000, 500, 1000), "avatar_chunk_bounds"},
        {"slice one byte short", chunk(2000, 1000, 999), "avatar_chunk_bounds"},
        {"last slice one byte long", chunk(1500, 1000, 501), "avatar_chunk_bounds"},
    };
    for (const Case& c : cases) {
        AvatarAssemblies assemblies;
        EXPECT_EQ(word_of([&] { assemblies.add_chunk(2, 1, 1, c.payload); }), c.word) << c.name;
    }

    AvatarAssemblies assemblies;
    EXPECT_FALSE(assemblies.add_chunk(2, 1, 1, chunk(2000, 0, 1000)));
    EXPECT_EQ(word_of([&] { assemblies.add_chunk(2, 1, 1, chunk(3000, 1000, 1000)); }), "avatar_chunk_identity");
    EXPECT_EQ(word_of([&] { assemblies.add_chunk(2, 1, 9, chunk(2000, 1000, 1000)); }), "avatar_chunk_identity");
}

TEST(SpineAdmission, ChecksInOrderAndKeepsRecordsAcrossReconnection) {
    BridgeConfig host;
    host.identity = "host-identity-0001";
    HelloPayload hello = hello_from_config(host);
    hello.identity = "client-identity-1";

    AdmissionTables tables;
    struct Case {
        const char* word;
        std::function<void(HelloPayload&)> breaks;
    };
    // Each case breaks its own check and every later one, so the first failing check must win.
    const std::vector<Case> cases = {
        {"protocol_mismatch", [](HelloPayload& h) { h.protocol_version = 2; h.build = "x"; }},
        {"build_mismatch", [](HelloPayload& h) { h.build = "5495394"; h.fingerprint = "x"; }},
        {"mod_mismatch", [](HelloPayload& h) { h.fingerprint = "other-mod"; h.access_code = "x"; }},
        {"access_code", [](HelloPayload& h) { h.access_code = "secret"; h.identity = "short"; }},
        {"identity_token", [](HelloPayload& h) { h.identity = std::string(15, 'i'); }},
    };
    for (const Case& c : cases) {
        HelloPayload broken = hello;
        c.breaks(broken);
        EXPECT_EQ(tables.check(host, broken).reject_word, c.word);
    }
    EXPECT_EQ(tables.identity_count(), 0u);  // refusals leave no trace

    HelloPayload sixteen = hello;
    sixteen.identity = std::string(16, 's');
    AdmissionDecision admitted = tables.check(host, sixteen);
    ASSERT_NE(admitted.record, nullptr);
    EXPECT_EQ(admitted.record->player, 2u);
    tables.admit(11, *admitted.record);
    // A known identity with a live connection is held on that connection, refused if it lives.
    const AdmissionDecision held = tables.check(host, sixteen);
    EXPECT_EQ(held.held_by, 11u);
    EXPECT_EQ(held.record, admitted.record);
    EXPECT_EQ(held.held_reject_word, "identity_active");

    HelloPayload other = hello;
    other.identity = std::string(16, 't');
    AdmissionDecision second = tables.check(host, other);
    ASSERT_NE(second.record, nullptr);
    EXPECT_EQ(second.record->player, 3u);
    tables.admit(12, *second.record);
    second.record->last_movement_sequence = 44;

    EXPECT_EQ(tables.release(12), std::optional<std::uint32_t>(3));
    EXPECT_EQ(tables.release(12), std::nullopt);
    EXPECT_EQ(tables.connection_of(3), 0u);
    AdmissionDecision again = tables.check(host, other);
    ASSERT_NE(again.record, nullptr);
    EXPECT_EQ(again.record->player, 3u);
    EXPECT_EQ(again.record->last_movement_sequence, 44u);
    tables.admit(13, *again.record);

    HelloPayload third = hello;
    third.identity = std::string(16, 'u');
    tables.admit(14, *tables.check(host, third).record);
    EXPECT_EQ(tables.admitted_count(), 3u);
    // Full before anything else about the identity, even a known one; a held one that lives is
    // refused as full too.
    EXPECT_EQ(tables.check(host, sixteen).held_reject_word, "session_full");
    EXPECT_EQ(tables.check(host, sixteen).held_by, 11u);
    third.identity = std::string(16, 'v');
    EXPECT_EQ(tables.check(host, third).reject_word, "session_full");
}

TEST(SpineAdmission, IdentityCapacity) {
    BridgeConfig host;
    host.identity = "host-identity-0001";
    AdmissionTables tables;
    HelloPayload hello = hello_from_config(host);
    for (std::size_t i = 0; i < kIdentityTableLimit; ++i) {
        hello.identity = "identity-" + std::to_string(1000000 + i);
        ASSERT_NE(tables.check(host, hello).record, nullptr);  // known, never connected
    }
    hello.identity = "one-identity-too-many";
    EXPECT_EQ(tables.check(host, hello).reject_word, "identity_capacity");
    hello.identity = "identity-1000000";
    EXPECT_NE(tables.check(host, hello).record, nullptr);  // a known identity still gets in
}

// Mutated and cut valid inputs: the decoders either succeed or raise one of their words, and
// never read outside the bytes (run under the sanitizers to see the latter).
TEST(SpineDecoders, DamagedInputRaisesOnlyProtocolWords) {
    BridgeConfig config;
    config.identity = "0123456789abcdef";
    const Bytes hello = encode_hello(hello_from_config(config));
    const Bytes frame = encode_frame(WireMessage{kind_byte(MessageKind::hello), 0, 0, 0, 0, hello});
    const Bytes chunk = slice_avatar(pattern(1500))[1];
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    const std::set<std::string> words = {"truncated", "magic", "payload_limit", "string_limit", "trailing_bytes",
                                         "avatar_chunk_bounds", "avatar_chunk_identity"};
    const auto damaged = [&](const Bytes& original) {
        Bytes bytes = original;
        const std::uint32_t changes = next() % 4;
        for (std::uint32_t i = 0; i < changes && !bytes.empty(); ++i)
            bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next());
        if (next() % 3 == 0) bytes.resize(next() % (bytes.size() + 1));
        if (next() % 5 == 0) bytes.push_back(static_cast<std::uint8_t>(next()));
        return bytes;
    };
    AvatarAssemblies assemblies;
    for (int round = 0; round < 3000; ++round) {
        const Bytes frame_bytes = damaged(frame);
        const Bytes hello_bytes = damaged(hello);
        const Bytes chunk_bytes = damaged(chunk);
        for (const std::string& word : {word_of([&] { decode_frame(frame_bytes); }),
                                        word_of([&] { decode_hello(hello_bytes); }),
                                        word_of([&] { assemblies.add_chunk(2, 1 + round % 3, 1, chunk_bytes); })})
            EXPECT_TRUE(word == "(none)" || words.contains(word)) << word;
    }
}

TEST(SpineTransportStats, CountersWrapPastTwoToTheThirtyTwo) {
    std::uint64_t total = 0;
    std::uint32_t seen = 0;
    accumulate_wrapping(total, seen, 0xFFFFFF00u);
    EXPECT_EQ(total, 0xFFFFFF00u);
    accumulate_wrapping(total, seen, 0x00000010u);  // wrapped: grew by 0x110
    EXPECT_EQ(total, 0x100000010u);
    EXPECT_EQ(seen, 0x10u);
    accumulate_wrapping(total, seen, 0x10u);
    EXPECT_EQ(total, 0x100000010u);
}

TEST(SpineConfig, LengthLimits) {
    BridgeConfig config;
    config.identity = std::string(16, 'i');
    EXPECT_TRUE(config_within_limits(config));
    struct Case {
        const char* name;
        std::function<void(BridgeConfig&)> change;
        bool within;
    };
    const std::vector<Case> cases = {
        {"identity 15", [](BridgeConfig& c) { c.identity.assign(15, 'i'); }, false},
        {"identity 256", [](BridgeConfig& c) { c.identity.assign(256, 'i'); }, true},
        {"identity 257", [](BridgeConfig& c) { c.identity.assign(257, 'i'); }, false},
        {"empty fingerprint", [](BridgeConfig& c) { c.fingerprint.clear(); }, false},
        {"fingerprint 257", [](BridgeConfig& c) { c.fingerprint.assign(257, 'f'); }, false},
        {"build 257", [](BridgeConfig& c) { c.game_build.assign(257, 'b'); }, false},
        {"name 256", [](BridgeConfig& c) { c.player_name.assign(256, 'n'); }, true},
        {"name 257", [](BridgeConfig& c) { c.player_name.assign(257, 'n'); }, false},
        {"empty name", [](BridgeConfig& c) { c.player_name.clear(); }, true},
        {"code 257", [](BridgeConfig& c) { c.access_code.assign(257, 'c'); }, false},
        {"timeout 999", [](BridgeConfig& c) { c.peer_timeout_ms = 999; }, false},
        {"timeout 1000", [](BridgeConfig& c) { c.peer_timeout_ms = 1000; }, true},
    };
    for (const Case& c : cases) {
        BridgeConfig changed = config;
        c.change(changed);
        EXPECT_EQ(config_within_limits(changed), c.within) << c.name;
    }
}

}  // namespace
}  // namespace tirramund::bridge
