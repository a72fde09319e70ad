#include "platform/environment.hpp"

#include <cstdlib>
#include <cstring>

namespace tirramund::platform {

std::optional<std::filesystem::path> environment_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    const std::size_t length = std::strlen(value);
    if (length == 0 || length > kEnvironmentValueLimit) return std::nullopt;
    return std::filesystem::path(std::string(value, length));
}

}  // namespace tirramund::platform
