/*
 * Turns four exported methods of the scripting host into callable pointers. lua_host_binding runs
 * one attempt of bind_lua_host under a once-flag and then hands out the shared result, or null. An
 * attempt goes from loaded module to file digest to symbols to code prefixes and stops at the
 * first mismatch.
 */
#include "native/frame/lua_host_binding.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include "native/identity/pinned_identity.hpp"
#include "platform/debug_output.hpp"
#include "platform/guarded_memory.hpp"
#include "platform/module_lookup.hpp"
#include "platform/sha256.hpp"

namespace tirramund::native {
namespace {

// A pending pin is refused even if its bytes would match. The pinned width must equal the caller's
// width, which must fit the local buffer.
bool prefix_matches(const void* method, const PinnedBytes& expected, std::size_t width) {
    if (method == nullptr || expected.source == PinnedSource::real_build_pending || expected.width != width) {
        return false;
    }
    std::array<std::uint8_t, layout::kMaxCodeIdentityWidth> actual{};
    if (!platform::guarded_read(reinterpret_cast<std::uintptr_t>(method), actual.data(), width)) return false;
    return std::equal(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(width), expected.bytes.begin());
}

struct Binding {
    std::once_flag once;
    LuaHostMethods methods;
    bool ready = false;
};

Binding& binding() {
    static Binding instance;
    return instance;
}

}  // namespace

bool bind_lua_host(const PinnedIdentity& pinned, LuaHostMethods& methods, bool& digest_failed) {
    digest_failed = false;
    platform::ModuleHandle module = platform::find_loaded_module(kLuaHostModuleName);
    if (module == nullptr) {
        digest_failed = true;
        return false;
    }
    const std::string path = platform::module_file_path(module);
    const auto digest = path.empty() ? std::nullopt : platform::sha256_file(path);
    // The missing digest is tested first, which keeps the dereference below valid; an empty path
    // ends up here too.
    if (!digest || pinned.lua_host_digest_source == PinnedSource::real_build_pending ||
        *digest != pinned.lua_host_digest) {
        digest_failed = true;
        return false;
    }

    void* set_string = platform::find_module_symbol(module, kSetStringName);
    void* is_integer = platform::find_module_symbol(module, kIsIntegerName);
    void* get_integer = platform::find_module_symbol(module, kGetIntegerName);
    void* set_integer = platform::find_module_symbol(module, kSetIntegerName);
    // digest_failed stays false from here on, so a missing symbol or a differing prefix fails
    // without the digest message.
    if (set_string == nullptr || is_integer == nullptr || get_integer == nullptr || set_integer == nullptr) {
        return false;
    }
    // The digest covered the file on disk; this compares the code as loaded in memory, for
    // set_string its first 11 bytes.
    if (!prefix_matches(set_string, pinned.set_string_prefix, kSetStringPrefixWidth) ||
        !prefix_matches(is_integer, pinned.is_integer_prefix, kIsIntegerPrefixWidth) ||
        !prefix_matches(get_integer, pinned.get_integer_prefix, kGetIntegerPrefixWidth) ||
        !prefix_matches(set_integer, pinned.set_integer_prefix, kSetIntegerPrefixWidth)) {
        return false;
    }
    // Written after the last check, so a failed attempt leaves the caller's struct as it was.
    methods.set_string = reinterpret_cast<SetStringMethod>(set_string);
    methods.is_integer = reinterpret_cast<IsIntegerMethod>(is_integer);
    methods.get_integer = reinterpret_cast<GetIntegerMethod>(get_integer);
    methods.set_integer = reinterpret_cast<SetIntegerMethod>(set_integer);
    return true;
}

const LuaHostMethods* lua_host_binding() {
    Binding& state = binding();
    try {
        std::call_once(state.once, [&state] {
            bool digest_failed = false;
            // An exception leaving the lambda would leave the once-flag unset, and a later call
            // would bind again; catching it here makes the failure final.
            try {
                state.ready = bind_lua_host(pinned_identity(), state.methods, digest_failed);
            } catch (...) {
                // A failed allocation while binding counts as a failed digest step.
                state.ready = false;
                digest_failed = true;
            }
            if (digest_failed) platform::debug_output(kLuaHostDigestMessage);
        });
    } catch (...) {
        return nullptr;
    }
    return state.ready ? &state.methods : nullptr;
}

}  // namespace tirramund::native
