/*
 * Holds the out-of-line part of the byte reader and writer. Signed and floating-point values
 * travel as the bits of the unsigned type of the same width. A read that fails leaves the position
 * unchanged, so the caller can try another read from the same place.
 */
#include "exchange/byte_io.hpp"

#include <bit>
#include <limits>

namespace tirramund::exchange {


std::optional<std::int32_t> ByteReader::i32() {
    auto value = u32();
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int64_t> ByteReader::i64() {
    auto value = u64();
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::optional<float> ByteReader::f32() {
    auto value = u32();
    if (!value) return std::nullopt;
    // Any bit pattern is accepted, NaN and infinity included, so range checks are left to the
    // caller.
    return std::bit_cast<float>(*value);
}

std::optional<double> ByteReader::f64() {
    auto value = u64();
    if (!value) return std::nullopt;
    return std::bit_cast<double>(*value);
}

std::optional<std::span<const std::uint8_t>> ByteReader::take(std::size_t count) {
    // Comparing with the bytes left avoids adding count to the position, a sum that could wrap for
    // a huge count.
    if (remaining() < count) return std::nullopt;
    auto part = data_.subspan(position_, count);
    position_ += count;
    // The span views the reader's input and is not a copy, so it is valid only as long as that
    // buffer is.
    return part;
}

std::optional<std::string> ByteReader::text16() {
    const std::size_t start = position_;
    auto length = u16();
    if (!length) return std::nullopt;
    auto bytes = take(*length);
    if (!bytes) {
        // The length was already consumed, so step back over it.
        position_ = start;
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

void ByteWriter::u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void ByteWriter::u64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void ByteWriter::f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
void ByteWriter::f64(double value) { u64(std::bit_cast<std::uint64_t>(value)); }

bool ByteWriter::text16(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint16_t>::max()) return false;
    u16(static_cast<std::uint16_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return true;
}

}  // namespace tirramund::exchange
