// The probe DLL of the module test: a plain export, one under a scripting-host style mangled name,
// and the main module as seen from inside a DLL. module_probe.def names the exports, since '?' and
// '@' cannot be spelled in C++.
#include <cstdint>

#include "platform/main_module.hpp"

extern "C" {

int tirramund_probe_value() { return 7; }

// Exported as "?is_integer@Lua@LuaMadeSimple@RC@@QEBA_NH@Z".
int tirramund_probe_mangled() { return 5; }

std::uintptr_t tirramund_probe_main_module_base() {
    return tirramund::platform::main_module_base();
}

}  // extern "C"
