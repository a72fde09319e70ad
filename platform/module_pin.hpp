#pragma once
// Keeps a loaded module mapped for the rest of the process, so code that game functions were
// detoured to cannot be unloaded under them.

namespace tirramund::platform {

// Pins the module that contains address. False when no module contains it or pinning failed.
bool pin_module_containing(const void* address);

}  // namespace tirramund::platform
