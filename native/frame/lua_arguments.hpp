#pragma once
// Readers of an export's arguments. Each read takes stack index 1 and relies on the host's
// get_integer removing what it read, so arguments are read strictly in order, each once.

#include <cstdint>
#include <string_view>

#include "native/frame/lua_host_methods.hpp"

namespace tirramund::native {

inline constexpr std::string_view kIntegerArgumentRequired = "ERROR: integer argument required";
inline constexpr std::string_view kMemberIdRequired = "ERROR: uint32 member ID required";
inline constexpr std::string_view kObjectAddressRequired = "ERROR: valid object address required";

// Object addresses below this are refused (null plus small offsets).
inline constexpr std::int64_t kLowestObjectAddress = 0x10000;

class LuaArguments {
public:
    LuaArguments(const LuaHostMethods& methods, lua_State* state) : methods_(methods), cell_{state} {}

    // The next argument as a Lua integer; throws std::runtime_error(kIntegerArgumentRequired).
    std::int64_t integer();
    // An integer taken as unsigned 64-bit that must fit 32 bits (negative values do not).
    std::uint32_t member_id();
    // An integer that, as signed 64-bit, is at least kLowestObjectAddress.
    std::uintptr_t object_address();

    const LuaCell& cell() const { return cell_; }

private:
    const LuaHostMethods& methods_;
    LuaCell cell_;
};

}  // namespace tirramund::native
