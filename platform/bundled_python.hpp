#pragma once
// The Python interpreter the launcher package ships, relative to the package's base directory.

#include <filesystem>

namespace tirramund::platform {

// Windows: runtime\python\pythonw.exe (the console-less interpreter). POSIX: runtime/python/bin/python3.
std::filesystem::path bundled_python_interpreter();

}  // namespace tirramund::platform
