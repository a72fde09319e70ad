#pragma once
// Installation of the detour table: once per process, shared by native start and title login.
// Hooks are never removed afterwards; a failure part way undoes every hook it created.

#include <string>
#include <string_view>

#include "native/identity/image_identity.hpp"

namespace tirramund::native {

inline constexpr std::string_view kHookInitializationFailed = "ERROR: MinHook initialization failed";
inline constexpr std::string_view kHookCreationFailed = "ERROR: presentation hook creation failed";
inline constexpr std::string_view kModulePinRequired = "ERROR: native module lifetime pin required";
inline constexpr std::string_view kHookActivationFailed = "ERROR: presentation hook activation failed";

// "OK" once every hook is enabled (at once when they already are), else the refusal's message.
// Call with the module's control mutex held.
std::string install_hooks(const GameImage& image);

}  // namespace tirramund::native
