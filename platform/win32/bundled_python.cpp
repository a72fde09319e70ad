#include "platform/bundled_python.hpp"

namespace tirramund::platform {

std::filesystem::path bundled_python_interpreter() { return L"runtime\\python\\pythonw.exe"; }

}  // namespace tirramund::platform
