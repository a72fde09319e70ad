#pragma once
// The program's command line as UTF-8. Windows hands programs UTF-16 (the wide command line);
// POSIX hands them bytes, which are taken as UTF-8 and left for the caller to check.

#include <optional>
#include <string>
#include <vector>

namespace tirramund::platform {

struct ProgramArgument {
    // Whether the argument begins with "--" (decided before any conversion).
    bool option_marker = false;
    // Windows: the argument converted to UTF-8, nothing when it is not valid UTF-16.
    // POSIX: the argument's bytes unchanged (valid UTF-8 is the caller's check).
    std::optional<std::string> text;
};

// The arguments after the program name. POSIX reads argv; Windows ignores argv and parses the
// wide command line.
std::vector<ProgramArgument> program_arguments(int argc, char** argv);

}  // namespace tirramund::platform
