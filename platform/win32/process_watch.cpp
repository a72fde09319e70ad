#include "platform/win32/windows_api.hpp"

#include <string>

#include "platform/file_identity.hpp"
#include "platform/process_watch.hpp"

namespace tirramund::platform {
namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

void ProcessWatch::release_handle(std::intptr_t handle) {
    if (handle != -1 && handle != 0) CloseHandle(as_handle(handle));
}

ProcessWatchOpen ProcessWatch::open(std::uint32_t pid, const std::filesystem::path& executable) {
    if (pid == 0 || executable.empty()) return {std::nullopt, "watch_process_arguments"};

    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return {std::nullopt, "watch_process_open"};
    ProcessWatch watch;
    watch.pid_ = pid;
    watch.handle_ = reinterpret_cast<std::intptr_t>(process);

    std::wstring image(kProcessImagePathLimit, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process, 0, image.data(), &length)) return {std::nullopt, "watch_process_path"};
    image.resize(length);

    // Identities, not spellings: another letter case or a short name of the same file passes.
    const auto running = file_identity(std::filesystem::path(image));
    const auto expected = file_identity(executable);
    if (!running || !expected || *running != *expected) return {std::nullopt, "watch_process_identity"};
    return {std::move(watch), {}};
}

bool ProcessWatch::has_exited() {
    if (exited_) return true;
    if (handle_ == -1) return false;
    exited_ = WaitForSingleObject(as_handle(handle_), 0) == WAIT_OBJECT_0;
    return exited_;
}

std::string ProcessWatch::exit_code_text() {
    if (!exited_) return {};
    if (exit_code_) return *exit_code_;
    DWORD code = 0;
    exit_code_ = GetExitCodeProcess(as_handle(handle_), &code) ? format_exit_code(static_cast<std::uint32_t>(code))
                                                               : std::string();
    return *exit_code_;
}

}  // namespace tirramund::platform
