// The argument readers and the export frame's result mapping with real Lua and the stand-in
// scripting host's borrowed methods, and the binding's checks against altered pinned values.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "native/frame/export_frame.hpp"
#include "native/frame/lua_arguments.hpp"
#include "native/frame/lua_host_binding.hpp"
#include "native/identity/pinned_identity.hpp"

namespace {

namespace native = tirramund::native;

class StandInHost : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the tests share one loaded host. The binding in
    // SetUp is given no handle, and RTLD_LOCAL keeps the library's symbols out of the global
    // lookup, so the host has to be in the process before bind_lua_host runs.
    static void SetUpTestSuite() {
        // Loaded for the rest of the process, like the scripting host in a game.
        host = dlopen(TIRRAMUND_SIM_HOST_PATH, RTLD_NOW | RTLD_LOCAL);
    }

    void SetUp() override {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs with an
        // unloaded host or unbound methods.
        ASSERT_NE(host, nullptr) << dlerror();
        // Starts as true so that the false expected below can only have been written by
        // bind_lua_host.
        bool digest_failed = true;
        ASSERT_TRUE(native::bind_lua_host(native::pinned_identity(), methods, digest_failed));
        EXPECT_FALSE(digest_failed);
        state = luaL_newstate();
        luaL_openlibs(state);
    }
    void TearDown() override { lua_close(state); }

    // Runs body as an export would, with the given Lua values as its arguments.
    std::string call(native::ExportBody body, const char* arguments_chunk) {
        // Drops what an earlier call left on the stack, so the new arguments start at index 1.
        lua_settop(state, 0);
        // luaL_dostring keeps every value a chunk returns: "return 1, 2" leaves 1 at index 1 and 2
        // at index 2, just as a Lua caller would pass them.
        const std::string chunk = std::string("return ") + arguments_chunk;
        EXPECT_EQ(luaL_dostring(state, chunk.c_str()), LUA_OK) << chunk;
        return native::run_export_body(methods, state, body);
    }

    static inline void* host = nullptr;
    native::LuaHostMethods methods;
    lua_State* state = nullptr;
};

std::string read_member(native::LuaArguments& arguments) { return std::to_string(arguments.member_id()); }
std::string read_address(native::LuaArguments& arguments) { return std::to_string(arguments.object_address()); }
std::string read_three(native::LuaArguments& arguments) {
    // Each read consumes an argument, and C++ leaves the evaluation order of the operands of +
    // open. Separate statements fix the order: integer, member ID, address.
    const auto a = arguments.integer();
    const auto b = arguments.member_id();
    const auto c = arguments.object_address();
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
}

// The type is tested before the range: the float 7.0 and the string '7' are refused as
// non-integers, although Lua could convert both. 4294967295 is the largest uint32, so one more
// fails, as do negative numbers.
TEST_F(StandInHost, MemberIdReader) {
    const struct {
        const char* argument;
        std::string expected;
    } cases[] = {
        {"0", "0"},
        {"4294967295", "4294967295"},
        {"4294967296", "ERROR: uint32 member ID required"},
        {"-1", "ERROR: uint32 member ID required"},
        {"math.mininteger", "ERROR: uint32 member ID required"},
        {"7.0", "ERROR: integer argument required"},
        {"'7'", "ERROR: integer argument required"},
        {"nil", "ERROR: integer argument required"},
    };
    for (const auto& test : cases) EXPECT_EQ(call(&read_member, test.argument), test.expected) << test.argument;
}

// The lowest accepted address is 65536. Addresses are read as signed 64-bit integers, so
// math.maxinteger is the highest that can pass and every negative value is refused.
TEST_F(StandInHost, ObjectAddressReader) {
    const struct {
        const char* argument;
        std::string expected;
    } cases[] = {
        {"65535", "ERROR: valid object address required"},
        {"65536", "65536"},
        {"0", "ERROR: valid object address required"},
        {"-65536", "ERROR: valid object address required"},
        {"math.maxinteger", std::to_string(std::numeric_limits<std::int64_t>::max())},
        {"math.mininteger", "ERROR: valid object address required"},
        {"{}", "ERROR: integer argument required"},
    };
    for (const auto& test : cases) EXPECT_EQ(call(&read_address, test.argument), test.expected) << test.argument;
}

TEST_F(StandInHost, ArgumentsAreReadInOrderEachOnce) {
    // The values expose a wrong order: -5 is valid only as the plain integer and would be refused
    // as a member ID or an address.
    EXPECT_EQ(call(&read_three, "-5, 6, 70000"), "-5,6,70000");
    EXPECT_EQ(lua_gettop(state), 0) << "each read removes its argument";
    EXPECT_EQ(call(&read_three, "1, 2"), "ERROR: integer argument required");
    // The third value, 3, is read as the address and is below 65536, hence this message; the
    // surplus 4 is not what gets refused.
    EXPECT_EQ(call(&read_three, "1, 2, 3, 4"), "ERROR: valid object address required");
}

TEST_F(StandInHost, ExceptionsBecomeTheResult) {
    // The explicit return type is needed because a lambda that only throws would otherwise be
    // deduced to return void.
    EXPECT_EQ(call([](native::LuaArguments&) -> std::string { throw std::runtime_error("ERROR: stop first"); }, "nil"),
              "ERROR: stop first");
    EXPECT_EQ(call([](native::LuaArguments&) -> std::string { throw std::out_of_range("ERROR: range"); }, "nil"),
              "ERROR: range");
    // An int carries no what() text, so a fixed message stands in for it.
    EXPECT_EQ(call([](native::LuaArguments&) -> std::string { throw 42; }, "nil"), "ERROR: native helper exception");
    // The next call works normally.
    EXPECT_EQ(call(&read_three, "1, 2, 65536"), "1,2,65536");
}

TEST_F(StandInHost, SetStringPushesOneString) {
    lua_settop(state, 0);
    // The explicit length 6 keeps the zero byte and the x after it; without it the string would
    // end after four characters. The comparison below therefore fails if set_string stops at a
    // zero byte.
    const std::string text("OK\t1\0x", 6);
    const native::LuaStringView view{text.data(), text.size()};
    const native::LuaCell cell{state};
    methods.set_string(&cell, &view);
    ASSERT_EQ(lua_gettop(state), 1);
    std::size_t length = 0;
    const char* pushed = lua_tolstring(state, 1, &length);
    EXPECT_EQ(std::string(pushed, length), text);
}

TEST_F(StandInHost, BindingRefusesAlteredPinnedValues) {
    native::LuaHostMethods unused;
    bool digest_failed = false;

    native::PinnedIdentity other_digest = native::pinned_identity();
    // Flipping one bit in the last of the 32 bytes shows that the comparison runs to the digest's
    // end.
    other_digest.lua_host_digest[31] ^= 1;
    EXPECT_FALSE(native::bind_lua_host(other_digest, unused, digest_failed));
    EXPECT_TRUE(digest_failed);

    native::PinnedIdentity pending_digest = native::pinned_identity();
    // The digest bytes stay correct here; the pending source alone has to cause the refusal.
    pending_digest.lua_host_digest_source = native::PinnedSource::real_build_pending;
    EXPECT_FALSE(native::bind_lua_host(pending_digest, unused, digest_failed));
    EXPECT_TRUE(digest_failed);

    // A method whose first bytes differ: no digest failure, so no message, but not ready.
    for (native::PinnedBytes native::PinnedIdentity::*prefix :
         {&native::PinnedIdentity::set_string_prefix, &native::PinnedIdentity::is_integer_prefix,
          &native::PinnedIdentity::get_integer_prefix, &native::PinnedIdentity::set_integer_prefix}) {
        // A fresh copy on each pass, so exactly one prefix is wrong at a time.
        native::PinnedIdentity other_prefix = native::pinned_identity();
        auto& bytes = other_prefix.*prefix;
        // Alters the last byte within the width, so a comparison that stopped short of the full
        // width would still accept the method.
        bytes.bytes[bytes.width - 1u] ^= 0x80;
        EXPECT_FALSE(native::bind_lua_host(other_prefix, unused, digest_failed));
        // The flag is still true from the pending digest case before the first pass, so this also
        // shows that bind_lua_host clears it.
        EXPECT_FALSE(digest_failed);
    }
}

}  // namespace
