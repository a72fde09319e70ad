/*
 * Draws random numbers for identities, as hex text, and for session ids, as plain numbers; both go
 * through the same helper.
 */
#include "bridge/transport/identity.hpp"

#include <cstdio>
#include <random>

namespace tirramund::bridge {
namespace {

// The halves are widened to 64 bits before the shift: draws 1 and 2 give 0x100000003, the final 1
// making the result odd.
std::uint64_t odd_from_draws(std::random_device& source) {
    const std::uint64_t high = static_cast<std::uint32_t>(source());
    const std::uint64_t low = static_cast<std::uint32_t>(source());
    return (high << 32) | low | 1u;
}

}  // namespace

std::string generate_identity() {
    std::random_device source;
    const std::uint64_t first = odd_from_draws(source);
    const std::uint64_t second = odd_from_draws(source);
    // One byte more than the text, for snprintf's terminator; zero padding keeps the length at 32
    // for small numbers too.
    char text[kGeneratedIdentityLength + 1];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(second));
    return std::string(text, kGeneratedIdentityLength);
}

std::uint64_t generate_session_id() {
    std::random_device source;
    return odd_from_draws(source);
}

}  // namespace tirramund::bridge
