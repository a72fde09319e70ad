#pragma once
// A program's scratch directory under the temporary directory: emptied, handed to the checks and
// removed afterwards. An exception the checks let out counts as one failed check.

#include <windows.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/windows/check.hpp"

namespace tirramund::windows_tests {

// The directory is "<name> <process id>", so runs of one program side by side do not collide.
template <class Body>
void in_scratch_directory(Checks& checks, const std::wstring& name, Body body) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / (name + L" " + std::to_wstring(GetCurrentProcessId()));
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(root);
    try {
        body(root);
    } catch (const std::exception& error) {
        TIRRAMUND_CHECK(checks, !"unexpected exception");
        std::printf("%s\n", error.what());
    }
    std::filesystem::remove_all(root, ignored);
}

}  // namespace tirramund::windows_tests
