/*
 * Resolves the run directory from the process environment and looks for the combat laboratory's
 * request file inside it. Both functions only read, and report failure by throwing, so a caller
 * can run them before it changes any state.
 */
#include "native/module/run_directory.hpp"

#include <stdexcept>
#include <string>
#include <system_error>

#include "exchange/file_names.hpp"

#include "platform/environment.hpp"

namespace tirramund::native {

std::filesystem::path require_run_directory() {
    std::optional<std::filesystem::path> path = platform::environment_path(kRunDirectoryVariable);
    if (!path) throw std::runtime_error(std::string(kRunDirectoryRequired));
    const platform::DirectoryCheckResult check = platform::check_directory(*path);
    switch (check.kind) {
        case platform::DirectoryCheck::directory: return *std::move(path);
        case platform::DirectoryCheck::missing_or_other: throw std::runtime_error(std::string(kRunDirectoryRequired));
        case platform::DirectoryCheck::error: break;
    }
    // Reached only from the error kind, so the detail tells a failed check from an absent
    // directory.
    throw std::runtime_error("status: " + check.detail);
}

bool combat_laboratory_requested(const std::filesystem::path& run_directory) {
    std::error_code error;
    // The error_code overload returns false without an error when the file is simply absent.
    const bool exists =
        std::filesystem::exists(run_directory / std::filesystem::path(exchange::file_names::kCombatLabRequest), error);
    if (error) throw std::runtime_error("exists: " + error.message());
    return exists;
}

}  // namespace tirramund::native
