#pragma once
// Real bridge processes for end-to-end tests: start one with a run directory and options, wait for
// files to reach a state, ask it to stop through stop.request, and read its exit code and stderr.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/bridge/support/loop_test_support.hpp"

extern char** environ;

namespace tirramund::bridge::testing {

// A UDP port that was free a moment ago (bound to port 0 and released).
inline std::uint16_t free_udp_port() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Polls `condition` every 10 ms until it holds or the timeout passes.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A child process; killed on destruction if still running.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& stderr_path = "/dev/null") {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (pid_ > 0 && !exit_code_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The exit code once the process ended within the timeout (reaping it), else nothing.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
        if (exit_code_) return exit_code_;
        wait_until(
            [&] {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            timeout);
        return exit_code_;
    }
    // Kills the process at once (SIGKILL, as a crash would end it) and reaps it.
    std::optional<int> kill() {
        if (pid_ > 0 && !exit_code_) ::kill(pid_, SIGKILL);
        return wait();
    }
    // True once the process ended, without reaping it (it stays a zombie for a watcher to read).
    bool ended_unreaped() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

#ifdef TIRRAMUND_BRIDGE_BINARY
inline constexpr const char* kBridgeBinary = TIRRAMUND_BRIDGE_BINARY;

// A bridge process with its own run directory.
class BridgeProcess {
public:
    BridgeProcess(std::string_view role, std::uint16_t port, std::vector<std::string> extra = {})
        : run_(std::string(role)),
          arguments_{"--role", std::string(role), "--run-dir", run_.path().string(),
                     "--port", std::to_string(port), "--address", "127.0.0.1"} {
        arguments_.insert(arguments_.end(), extra.begin(), extra.end());
        start();
    }

    // Starts the bridge again on the same run directory and options, as a launcher would after it
    // ended (a running one is killed first).
    void restart() {
        process_.reset();
        start();
    }

    const TempRunDir& run() const { return run_; }
    ChildProcess& process() { return *process_; }

    // Asks for a stop and waits for the exit code.
    std::optional<int> stop() {
        run_.write("stop.request", "");
        return process_->wait();
    }
    bool status_contains(std::string_view text) const { return run_.read("status.json").find(text) != std::string::npos; }
    bool log_contains(std::string_view text) const { return run_.read("bridge.log").find(text) != std::string::npos; }

private:
    void start() {
        process_.emplace(kBridgeBinary, arguments_, (run_.path() / "stderr.txt").string());
    }

    TempRunDir run_;
    std::vector<std::string> arguments_;
    std::optional<ChildProcess> process_;
};
#endif  // TIRRAMUND_BRIDGE_BINARY

}  // namespace tirramund::bridge::testing
