#include <string>
#include <vector>

#include "launcher/stub.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) arguments.emplace_back(argv[index]);
    return tirramund::launcher::run_stub(arguments);
}
