#include "platform/bundled_python.hpp"

namespace tirramund::platform {

std::filesystem::path bundled_python_interpreter() { return "runtime/python/bin/python3"; }

}  // namespace tirramund::platform
