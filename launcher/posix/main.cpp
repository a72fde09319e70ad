#include "launcher/stub.hpp"
#include "launcher/stub_arguments.hpp"

int main(int argc, char** argv) {
    using namespace tirramund;
    return launcher::run_stub(launcher::stub_arguments(platform::program_arguments(argc, argv)));
}
