#include "platform/main_module.hpp"

#include <dlfcn.h>

namespace tirramund::platform {

std::uintptr_t main_module_base() {
    void* symbol = dlsym(RTLD_DEFAULT, kHostGameImageExport);
    if (symbol == nullptr) return 0;
    const auto query = reinterpret_cast<HostGameImageQuery>(symbol);
    std::uintptr_t base = 0;
    std::uintptr_t size = 0;
    if (query(&base, &size) == 0) return 0;
    return base;
}

}  // namespace tirramund::platform
