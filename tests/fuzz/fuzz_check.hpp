#pragma once
// Shared bits of the fuzz targets: the input as text or bytes, and a check that aborts
// (so libFuzzer reports the input) when a round trip breaks.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "round trip broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

inline std::string_view fuzz_text(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

inline std::span<const std::uint8_t> fuzz_bytes(const std::uint8_t* data, std::size_t size) {
    return std::span<const std::uint8_t>(data, size);
}

#include <vector>

// Random inputs rarely form a valid record, so each target also tries a valid seed with
// the input laid over it: the first two input bytes pick the offset, the rest are XORed
// in from there, and a third-from-first byte above 0xF0 trims the tail. That keeps most
// of the structure and lets the fuzzer probe one field at a time.
inline std::vector<std::uint8_t> fuzz_overlay(std::span<const std::uint8_t> seed, const std::uint8_t* data,
                                              std::size_t size) {
    std::vector<std::uint8_t> out(seed.begin(), seed.end());
    if (size < 3 || out.empty()) return out;
    const std::size_t offset = (std::size_t(data[0]) | (std::size_t(data[1]) << 8)) % out.size();
    if (data[2] > 0xF0) out.resize(out.size() - std::min<std::size_t>(out.size(), data[2] - 0xF0u));
    for (std::size_t i = 3; i < size && offset + i - 3 < out.size(); ++i) out[offset + i - 3] ^= data[i];
    return out;
}
