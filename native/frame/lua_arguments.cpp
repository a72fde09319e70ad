/*
 * Reads an export's arguments one at a time and throws on a bad one, which the export frame turns
 * into the result text. The narrower readers build on integer().
 */
#include "native/frame/lua_arguments.hpp"

#include <stdexcept>
#include <string>

namespace tirramund::native {
namespace {

// Every argument is read from the bottom of the stack; the host's get_integer removes it.
constexpr std::int32_t kArgumentIndex = 1;
constexpr std::uint64_t kMaxMemberId = 0xFFFFFFFFu;

}  // namespace

std::int64_t LuaArguments::integer() {
    if (methods_.is_integer == nullptr || methods_.get_integer == nullptr ||
        methods_.is_integer(&cell_, kArgumentIndex) == 0) {
        throw std::runtime_error(std::string(kIntegerArgumentRequired));
    }
    return methods_.get_integer(&cell_, kArgumentIndex);
}

std::uint32_t LuaArguments::member_id() {
    // The unsigned cast lets one comparison reject both ends: -1 becomes 2^64 - 1, far above the
    // limit. Zero passes.
    const auto value = static_cast<std::uint64_t>(integer());
    if (value > kMaxMemberId) throw std::runtime_error(std::string(kMemberIdRequired));
    return static_cast<std::uint32_t>(value);
}

std::uintptr_t LuaArguments::object_address() {
    const std::int64_t value = integer();
    if (value < kLowestObjectAddress) throw std::runtime_error(std::string(kObjectAddressRequired));
    return static_cast<std::uintptr_t>(value);
}

}  // namespace tirramund::native
