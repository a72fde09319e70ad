#include "launcher/stub.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "launcher/forwarded_arguments.hpp"
#include "launcher/package_paths.hpp"
#include "launcher/stub_messages.hpp"
#include "platform/program_location.hpp"
#include "platform/shell_start.hpp"

namespace tirramund::launcher {
namespace {

void show(const StubMessage& message) { platform::show_message_box(message.title, message.text, message.icon); }

// Any failure of the status query (missing, access denied, ...) counts as absent.
bool is_existing_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

int run_stub(const std::vector<std::string>& stub_arguments) {
    const std::optional<std::filesystem::path> base_directory = platform::executable_directory();
    if (!base_directory) {
        show(kPackageIncompleteMessage);
        return kExitPackageIncomplete;
    }
    const PackagePaths package = locate_package(*base_directory);
    if (!is_existing_file(package.interpreter) || !is_existing_file(package.script)) {
        show(kPackageIncompleteMessage);
        return kExitPackageIncomplete;
    }

    std::vector<platform::NativeText> script_arguments{package.script.native()};
    // The forwarded pieces are ASCII, the same bytes in every path encoding.
    for (const std::string& piece : forwarded_arguments(stub_arguments)) {
        script_arguments.push_back(std::filesystem::path(piece).native());
    }
    if (!platform::shell_open_and_wait(package.interpreter, script_arguments, *base_directory)) {
        show(kStartFailedMessage);
        return kExitStartFailed;
    }
    return kExitScriptEnded;
}

}  // namespace tirramund::launcher
