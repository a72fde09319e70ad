#include "launcher/stub_arguments.hpp"

namespace tirramund::launcher {

std::vector<std::string> stub_arguments(const std::vector<platform::ProgramArgument>& arguments) {
    std::vector<std::string> texts;
    texts.reserve(arguments.size());
    for (const platform::ProgramArgument& argument : arguments) texts.push_back(argument.text.value_or(std::string()));
    return texts;
}

}  // namespace tirramund::launcher
