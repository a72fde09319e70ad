#include "platform/command_line.hpp"

#include <string_view>

namespace tirramund::platform {

std::vector<ProgramArgument> program_arguments(int argc, char** argv) {
    std::vector<ProgramArgument> arguments;
    for (int index = 1; index < argc; ++index) {
        const std::string_view text = argv[index] != nullptr ? argv[index] : "";
        arguments.push_back({text.starts_with("--"), std::string(text)});
    }
    return arguments;
}

}  // namespace tirramund::platform
