#pragma once
// Little-endian, unaligned byte reading and writing for records and wire frames.
// The reader never reads past its buffer: every take reports failure instead.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::exchange {

using Bytes = std::vector<std::uint8_t>;

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::optional<std::uint8_t> u8() { return little_endian<std::uint8_t>(); }
    std::optional<std::uint16_t> u16() { return little_endian<std::uint16_t>(); }
    std::optional<std::uint32_t> u32() { return little_endian<std::uint32_t>(); }
    std::optional<std::uint64_t> u64() { return little_endian<std::uint64_t>(); }
    std::optional<std::int16_t> i16() {
        auto value = u16();
        if (!value) return std::nullopt;
        return static_cast<std::int16_t>(*value);
    }
    std::optional<std::int32_t> i32();
    std::optional<std::int64_t> i64();
    std::optional<float> f32();
    std::optional<double> f64();
    // A text: unsigned 16-bit byte count, then the bytes, never terminated.
    std::optional<std::string> text16();
    // Exactly count raw bytes.
    std::optional<std::span<const std::uint8_t>> take(std::size_t count);

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return data_.size() - position_; }
    bool at_end() const { return position_ == data_.size(); }

private:
    // Kept in the header so the per-field reads of large records inline.
    template <typename Unsigned>
    std::optional<Unsigned> little_endian() {
        if (remaining() < sizeof(Unsigned)) return std::nullopt;
        Unsigned value = 0;
        for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
            value = static_cast<Unsigned>(value | (static_cast<Unsigned>(data_[position_ + i]) << (8 * i)));
        position_ += sizeof(Unsigned);
        return value;
    }

    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
};

class ByteWriter {
public:
    void reserve(std::size_t count) { bytes_.reserve(count); }
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void i16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
    void f32(float value);
    void f64(double value);
    // Returns false (and writes nothing) for a text longer than 65535 bytes.
    bool text16(std::string_view text);
    void raw(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }
    std::size_t size() const { return bytes_.size(); }

private:
    Bytes bytes_;
};

}  // namespace tirramund::exchange
