#include "platform/module_pin.hpp"

#include <dlfcn.h>

namespace tirramund::platform {

bool pin_module_containing(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
    // RTLD_NOLOAD only takes another reference to the module already mapped; RTLD_NODELETE makes
    // every later dlclose leave it in place. The reference is deliberately never dropped.
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return handle != nullptr;
}

}  // namespace tirramund::platform
