/*
 * Checks that ByteWriter and ByteReader agree on little-endian fields and length-prefixed text,
 * and that a failed read or write leaves the position or size as it was.
 */
#include "exchange/byte_io.hpp"

#include <gtest/gtest.h>

using namespace tirramund::exchange;

TEST(ByteIo, FieldsAreLittleEndianAndRoundTrip) {
    ByteWriter writer;
    writer.u16(0x0102);
    writer.u32(0x03040506);
    writer.i64(-2);
    writer.f32(1.5f);
    ASSERT_TRUE(writer.text16("abc"));
    const Bytes bytes = writer.take();
    // text16 writes a two-byte length before the characters, so "abc" takes 2 + 3 bytes.
    ASSERT_EQ(bytes.size(), 2u + 4u + 8u + 4u + 2u + 3u);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[2], 0x06);

    ByteReader reader(bytes);
    EXPECT_EQ(reader.u16(), 0x0102);
    EXPECT_EQ(reader.u32(), 0x03040506u);
    EXPECT_EQ(reader.i64(), -2);
    EXPECT_EQ(reader.f32(), 1.5f);
    EXPECT_EQ(reader.text16(), "abc");
    EXPECT_TRUE(reader.at_end());
    EXPECT_FALSE(reader.u8().has_value());
}

TEST(ByteIo, ShortInputFailsWithoutReadingPastTheEnd) {
    const Bytes bytes{0x05, 0x00, 'a', 'b'};
    ByteReader reader(bytes);
    // The prefix promises 5 characters but 2 follow. The reader steps back over the prefix too,
    // which is why the later u32 still gets all four bytes.
    EXPECT_FALSE(reader.text16().has_value());
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_FALSE(reader.u64().has_value());
    EXPECT_EQ(reader.u32(), 0x62610005u);
}

TEST(ByteIo, OverlongTextIsRefused) {
    ByteWriter writer;
    // 65535 is the largest length a 16-bit prefix can hold. A refused text leaves no stray prefix
    // behind.
    EXPECT_FALSE(writer.text16(std::string(65536, 'x')));
    EXPECT_EQ(writer.size(), 0u);
    EXPECT_TRUE(writer.text16(std::string(65535, 'x')));
}
