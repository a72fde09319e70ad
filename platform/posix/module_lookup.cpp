#include "platform/module_lookup.hpp"

#include <dlfcn.h>
#include <link.h>

namespace tirramund::platform {

ModuleHandle find_loaded_module(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    // RTLD_NOLOAD only finds a module already loaded (by soname or path); it never loads one.
    // The reference it takes is given back at once: a handle here, like a Windows module handle,
    // does not keep the module loaded.
    void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle;
}

void* find_module_symbol(ModuleHandle module, const char* exact_name) {
    if (module == nullptr || exact_name == nullptr) return nullptr;
    const std::string spelled = posix_symbol_spelling(exact_name);
    dlerror();
    return dlsym(module, spelled.c_str());
}

std::string module_file_path(ModuleHandle module) {
    if (module == nullptr) return {};
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return {};
    return map->l_name;
}

}  // namespace tirramund::platform
