#include "launcher/forwarded_arguments.hpp"

namespace tirramund::launcher {
namespace {

bool is_update_number(std::string_view value) {
    if (value.empty() || value.size() > kAfterUpdateMaxDigits) return false;
    for (const char character : value) {
        if (character < '0' || character > '9') return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> forwarded_arguments(const std::vector<std::string>& stub_arguments) {
    std::vector<std::string> forwarded;
    for (std::size_t index = 0; index < stub_arguments.size(); ++index) {
        const std::string& argument = stub_arguments[index];
        if (argument == kPlayArgument) {
            forwarded.emplace_back(kPlayArgument);
        } else if (argument == kAfterUpdateArgument && index + 1 < stub_arguments.size()) {
            const std::string& value = stub_arguments[++index];
            if (is_update_number(value)) {
                forwarded.emplace_back(kAfterUpdateArgument);
                forwarded.push_back(value);
            }
        }
    }
    return forwarded;
}

}  // namespace tirramund::launcher
