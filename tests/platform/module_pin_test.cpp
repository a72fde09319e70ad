/*
 * Checks that pinning by address succeeds for a function's address and fails for a variable on the
 * stack.
 */
#include "platform/module_pin.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(ModulePin, PinsAModuleThatHoldsTheAddressAndRefusesOtherMemory) {
    EXPECT_TRUE(tirramund::platform::pin_module_containing(reinterpret_cast<const void*>(&getpid)));
    int on_stack = 0;
    EXPECT_FALSE(tirramund::platform::pin_module_containing(&on_stack));
}

}  // namespace
