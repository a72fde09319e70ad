#pragma once
// Random identities and session ids, drawn from the system's non-deterministic source.

#include <cstdint>
#include <string>

namespace tirramund::bridge {

// Length of a generated identity: two 64-bit numbers as 16 lower-case hex digits each.
inline constexpr std::size_t kGeneratedIdentityLength = 32;

// Four 32-bit draws form two odd 64-bit numbers, written as 32 lower-case hex digits.
std::string generate_identity();

// (first draw << 32) | second draw | 1: never 0, so a session id never looks like "no session".
std::uint64_t generate_session_id();

}  // namespace tirramund::bridge
