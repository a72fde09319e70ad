// Windows GUI entry: no console window opens; the arguments come from the wide command line.
#include <windows.h>

#include "launcher/stub.hpp"
#include "launcher/stub_arguments.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace tirramund;
    return launcher::run_stub(launcher::stub_arguments(platform::program_arguments(0, nullptr)));
}
