#pragma once
// The game's main executable image inside this process.
//
// Windows: the process's own executable module. POSIX: the host process (only the stand-in game)
// exports the C function named below, which reports where its game image is mapped.

#include <cstdint>

namespace tirramund::platform {

// Name and type of the function a POSIX host process exports (with -rdynamic) for the lookup.
// It fills base and size and returns 1, or returns 0 when no game image is mapped.
inline constexpr const char* kHostGameImageExport = "tirramund_host_game_image";
using HostGameImageQuery = int (*)(std::uintptr_t* base, std::uintptr_t* size);

// Base address of the main game image; 0 when there is none.
std::uintptr_t main_module_base();

}  // namespace tirramund::platform
