#pragma once
// Code identity: before the module hooks or calls a game function it proves that the function's
// first bytes are those of the pinned build. Functions are checked in groups; the first mismatch of a
// group refuses the whole operation with the group's message, before anything was changed.

#include <span>
#include <string>
#include <string_view>

#include "native/layout/game_layout.hpp"
#include "native/identity/image_identity.hpp"
#include "native/identity/pinned_identity.hpp"

namespace tirramund::native {

struct CodeIdentityEntry {
    layout::GameFunctionId function;
    std::string_view mismatch_message;
};

// At hook installation, in order.
std::span<const CodeIdentityEntry> hook_code_group();
// At native start and spectator start, in order.
std::span<const CodeIdentityEntry> start_code_group();

// True when the function's identity-width bytes at base + RVA are readable and equal the pinned ones.
bool code_identity_matches(const GameImage& image, layout::GameFunctionId function,
                           const PinnedIdentity& pinned = pinned_identity());

// The message of the group's first mismatch; empty when every entry matches.
std::string_view first_code_mismatch(const GameImage& image, std::span<const CodeIdentityEntry> group,
                                     const PinnedIdentity& pinned = pinned_identity());

// Throws std::runtime_error with the first mismatch's message.
void require_code_identity(const GameImage& image, std::span<const CodeIdentityEntry> group,
                           const PinnedIdentity& pinned = pinned_identity());
// Single function, with the caller's message.
void require_code_identity(const GameImage& image, layout::GameFunctionId function,
                           std::string_view mismatch_message,
                           const PinnedIdentity& pinned = pinned_identity());

}  // namespace tirramund::native
