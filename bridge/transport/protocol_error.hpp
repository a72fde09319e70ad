#pragma once
// A received frame that breaks the protocol. The word is the whole reason ("magic", "truncated",
// "identity_mismatch", ...); the transport ends the connection that sent it with code 2.

#include <stdexcept>
#include <string>

namespace tirramund::bridge {

class ProtocolError : public std::runtime_error {
public:
    explicit ProtocolError(const std::string& word) : std::runtime_error(word) {}
    const char* word() const noexcept { return what(); }
};

}  // namespace tirramund::bridge
