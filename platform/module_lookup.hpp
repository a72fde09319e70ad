#pragma once
// Modules already loaded in this process, their symbols and their files. Nothing here loads a module.

#include <string>

namespace tirramund::platform {

// An opaque handle of a loaded module; null means none.
using ModuleHandle = void*;

// The loaded module with this file name (Windows: module name; POSIX: soname or loaded path).
// Null when no such module is loaded; a module that is not loaded is never loaded by this.
ModuleHandle find_loaded_module(const char* name);

// Address of the symbol exported under exactly this name; null when absent. ELF cannot carry '@'
// in a symbol name (it marks versions), so POSIX looks every '@' up as '$' instead.
void* find_module_symbol(ModuleHandle module, const char* exact_name);

// The POSIX spelling of an exported name: every '@' replaced by '$'.
std::string posix_symbol_spelling(const char* exact_name);

// The module's file path (UTF-8); empty when it cannot be taken.
std::string module_file_path(ModuleHandle module);

}  // namespace tirramund::platform
