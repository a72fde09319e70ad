// Runs the real TirramundCoop binary copied into a temporary package directory, with a fake
// interpreter that records its working directory and arguments.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

// Both messages are compared with the stub's entire standard error, so wording, line breaks and
// the final newline must match exactly.
constexpr const char* kPackageMessage =
    "Tirramund Co-op — подготовка запуска\n"
    "Распакуйте полный пакет лаунчера рядом с TirramundCoop.exe.\nДля разработки: tools/build-launcher.ps1.\n";
constexpr const char* kStartFailedMessage =
    "Tirramund Co-op\n"
    "Откройте local/launcher-errors.log для диагностики запуска.\n";

// Runs first_commands, records "pwd" then one argument per line next to itself, and exits with a
// code the stub must not pass on.
std::string fake_interpreter(const std::string& first_commands = "") {
    // The record's name is built from $0, so each installed interpreter has a record of its own.
    // The first redirect truncates and the later ones append, so a record holds one run only.
    // Because pwd -P resolves symbolic links, the base directory has to be a resolved path to
    // compare equal.
    return "#!/bin/sh\n" + first_commands +
           "record=\"$0.record\"\n"
           "pwd -P > \"$record\"\n"
           "for argument in \"$@\"; do printf '%s\\n' \"$argument\" >> \"$record\"; done\n"
           "exit 7\n";
}

// Creates missing parent directories and replaces an existing file. Binary mode keeps CRLF and odd
// bytes as given, and the stream is closed on return, before the stub reads or starts the file.
void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file that does not exist reads as an empty string; recorded() relies on this to show that an
// interpreter never ran.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A final newline adds no extra entry, while an empty argument in a record still shows up as an
// empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The exit code stays -1 when the child could not be started or was ended by a signal, so no
// expected code can match by accident.
struct StubRun {
    int exit_code = -1;
    std::string standard_error;
};

// Gives each test a scratch directory holding a complete package. A test changes the package,
// calls run(), then compares what recorded() reads with expected_record().
class LauncherStub : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("launcher");
        root_ = scratch_->path();
        use_base("package");
    }

    void TearDown() override { scratch_.reset(); }

    // A complete package: stub, default interpreter and launcher script.
    void use_base(const std::string& name) {
        // Switches base_, so later helpers work on the new package. A name works once per scratch
        // directory, because copy_file fails when the target already exists.
        base_ = root_ / name;
        fs::create_directories(base_);
        fs::copy_file(TIRRAMUND_STUB_BINARY, base_ / "TirramundCoop");
        install_interpreter(default_interpreter());
        // The content is never executed: the fake interpreter only records the path it is given.
        write_file(script(), "# launcher script\n");
    }

    fs::path default_interpreter() const { return base_ / "runtime/python/bin/python3"; }
    fs::path script() const { return base_ / "tools/launcher.py"; }

    // Replaces an earlier interpreter at the same path and sets the execute bits, without which it
    // could not be started.
    static void install_interpreter(const fs::path& path, const std::string& content = fake_interpreter()) {
        write_file(path, content);
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    // Runs the stub from another directory, so the interpreter's working directory proves the stub set it.
    StubRun run(const std::vector<std::string>& arguments) const {
        const fs::path stub = base_ / "TirramundCoop";
        const fs::path error_file = root_ / "stub-stderr.txt";
        // The pointers borrow from stub and arguments, which outlive the fork. execv takes
        // non-const pointers but does not change the strings. Building the list before the fork
        // spares the child any allocation.
        std::vector<char*> argv{const_cast<char*>(stub.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // The child leaves through _exit, so it neither runs the test program's exit handlers
            // nor flushes its copied buffers. Codes 120 and 121 differ from the 0, 2 and 3 the
            // tests expect, so a failed setup cannot pass for a result of the stub.
            const int error_descriptor = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (error_descriptor < 0 || ::dup2(error_descriptor, STDERR_FILENO) < 0 || ::chdir(root_.c_str()) != 0) {
                ::_exit(120);
            }
            ::execv(stub.c_str(), argv.data());
            ::_exit(121);
        }
        StubRun result;
        int status = 0;
        // Waits for the stub only. Whether the interpreter had finished by then is visible from
        // its record.
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            result.exit_code = WEXITSTATUS(status);
        }
        // The child opens this file with O_TRUNC, so it holds the output of this run alone.
        result.standard_error = read_file(error_file);
        return result;
    }

    // What the fake interpreter at path recorded: working directory, then its arguments; empty when it did not run.
    static std::vector<std::string> recorded(const fs::path& interpreter) {
        return lines_of(read_file(interpreter.string() + ".record"));
    }

    // The stub should make the base directory the working directory and pass the script's full
    // path first, followed by the forwarded arguments.
    std::vector<std::string> expected_record(const std::vector<std::string>& forwarded) const {
        std::vector<std::string> record{base_.string(), script().string()};
        record.insert(record.end(), forwarded.begin(), forwarded.end());
        return record;
    }

    // Optional so that SetUp can create a new directory within one test after TearDown has removed
    // the old one.
    std::optional<ScratchDirectory> scratch_;
    fs::path root_;
    // The package in use, below root_; run() starts the stub from root_ so that the two differ.
    fs::path base_;
};

struct ForwardingCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> forwarded;
};

TEST_F(LauncherStub, PassesOnOnlyTheArgumentsMeantForTheScript) {
    // The flag --after-update is forwarded with its value only when that is one to ten ASCII
    // digits. Otherwise both are dropped: with 12345678901, eleven digits, only the --play after
    // it remains. A --play standing in the value's place is used up the same way.
    const std::vector<ForwardingCase> cases = {
        {"nothing", {}, {}},
        {"play twice", {"--play", "--play"}, {"--play", "--play"}},
        {"single zero", {"--after-update", "0"}, {"--after-update", "0"}},
        {"ten digits", {"--after-update", "1234567890", "--play"}, {"--after-update", "1234567890", "--play"}},
        {"eleven digits consumed", {"--after-update", "12345678901", "--play"}, {"--play"}},
        {"letter consumed", {"--after-update", "12a4", "--play"}, {"--play"}},
        {"empty value consumed", {"--after-update", "", "--play"}, {"--play"}},
        {"flag as value consumed", {"--after-update", "--play"}, {}},
        {"last after-update ignored", {"--play", "--after-update"}, {"--play"}},
        {"exact and case-sensitive", {"--PLAY", "-play", "--play=1", "--After-Update", "5", "play"}, {}},
        {"non-ASCII digits", {"--after-update", "١٢"}, {}},
    };
    for (const ForwardingCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Without this, a case whose interpreter never ran could pass on the record of the case
        // before it.
        fs::remove(default_interpreter().string() + ".record");
        const StubRun result = run(entry.arguments);
        // The interpreter exits with 7; the stub reports only that the script ran and ended.
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(recorded(default_interpreter()), expected_record(entry.forwarded));
    }
}

TEST_F(LauncherStub, WaitsUntilTheScriptHasEnded) {
    // Writes its record only after a pause; a stub that did not wait would return before it exists.
    install_interpreter(default_interpreter(), fake_interpreter("sleep 0.3\n"));
    // The record is read right after run() returns, so it would still be missing if the stub had
    // ended during the pause.
    const StubRun result = run({"--play"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(recorded(default_interpreter()), expected_record({"--play"}));
}

TEST_F(LauncherStub, WorksFromABaseDirectoryWithSpaces) {
    // The double space would expose a path that is split at spaces or has them collapsed.
    use_base("Tirramund Co-op  package");
    const StubRun result = run({"--play", "--after-update", "42"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(recorded(default_interpreter()), expected_record({"--play", "--after-update", "42"}));
}

TEST_F(LauncherStub, RelativeOverrideWithCrLfResolvesUnderTheBaseDirectory) {
    const fs::path custom = base_ / "custom python/python";
    install_interpreter(custom);
    // The carriage return must not become part of the path, and the relative path must be resolved
    // against the base directory, not the directory the stub was started from.
    write_file(base_ / "launcher-python.txt", "custom python/python\r\nignored second line\n");
    const StubRun result = run({"--play"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(recorded(custom), expected_record({"--play"}));
    // The default interpreter is still installed, so its missing record shows that the override
    // replaced it.
    EXPECT_TRUE(recorded(default_interpreter()).empty());
}

TEST_F(LauncherStub, OnlyTheOverridesFirstLineIsRead) {
    // However long the rest of the file, the first line alone names the interpreter.
    const fs::path custom = base_ / "custom/python";
    install_interpreter(custom);
    write_file(base_ / "launcher-python.txt", "custom/python\n" + std::string(200000, '#') + "\n");
    EXPECT_EQ(run({}).exit_code, 0);
    EXPECT_EQ(recorded(custom), expected_record({}));
    EXPECT_TRUE(recorded(default_interpreter()).empty());
}

TEST_F(LauncherStub, AbsoluteOverrideIsUsedUnchanged) {
    // Lies outside the package, so joining it to the base directory would not find it.
    const fs::path elsewhere = root_ / "elsewhere/bin/python3";
    install_interpreter(elsewhere);
    // No line feed at all: the whole file is the first line. A byte order mark is not part of the path.
    write_file(base_ / "launcher-python.txt", "\xEF\xBB\xBF" + elsewhere.string());
    const StubRun result = run({});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(recorded(elsewhere), expected_record({}));
    EXPECT_TRUE(recorded(default_interpreter()).empty());
}

TEST_F(LauncherStub, EmptyOverrideLineKeepsTheDefault) {
    // An empty file, a bare LF and a bare CRLF all count as no override. Reading on to the second
    // line would name a missing interpreter and give exit code 2.
    for (const char* content : {"", "\n/nowhere/python3\n", "\r\n/nowhere/python3\n"}) {
        // PrintToString escapes the line breaks, which keeps the three traces distinguishable.
        SCOPED_TRACE(::testing::PrintToString(std::string(content)));
        fs::remove(default_interpreter().string() + ".record");
        write_file(base_ / "launcher-python.txt", content);
        EXPECT_EQ(run({}).exit_code, 0);
        EXPECT_EQ(recorded(default_interpreter()), expected_record({}));
    }
}

TEST_F(LauncherStub, IncompletePackageShowsThePackageMessage) {
    // Each case damages a fresh package in one way; lambdas without captures convert to the plain
    // function pointer.
    struct Case {
        const char* name;
        void (*break_package)(const fs::path& base);
    };
    const std::vector<Case> cases = {
        {"interpreter missing", [](const fs::path& base) { fs::remove(base / "runtime/python/bin/python3"); }},
        {"script missing", [](const fs::path& base) { fs::remove(base / "tools/launcher.py"); }},
        {"script is a directory",
         [](const fs::path& base) {
             // The file has to go first, because a directory cannot be created over it.
             fs::remove(base / "tools/launcher.py");
             fs::create_directories(base / "tools/launcher.py");
         }},
        {"override names a missing file",
         [](const fs::path& base) { write_file(base / "launcher-python.txt", "no/such/python\n"); }},
        {"override is not UTF-8", [](const fs::path& base) { write_file(base / "launcher-python.txt", "py\xFFthon\n"); }},
        {"override line longer than any path",
         [](const fs::path& base) { write_file(base / "launcher-python.txt", std::string(200000, 'p')); }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Rebuilds the package by hand, as gtest calls these once per test and the damage of one
        // case would otherwise carry over to the next.
        TearDown();
        SetUp();
        entry.break_package(base_);
        const StubRun result = run({"--play"});
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.standard_error, kPackageMessage);
        // Also proves that a bad override is not silently replaced by the default interpreter,
        // which is intact in those cases.
        EXPECT_TRUE(recorded(default_interpreter()).empty());
    }
}

TEST_F(LauncherStub, StartFailureShowsTheErrorLogMessage) {
    // Both files exist and are executable, so the package looks complete and only the start fails:
    // the first is no known program format, the second names an interpreter that does not exist.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not a program", "this is not an executable\n"},
        {"missing script interpreter", "#!/nonexistent/interpreter\n"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        install_interpreter(default_interpreter(), content);
        const StubRun result = run({"--play"});
        EXPECT_EQ(result.exit_code, 3);
        EXPECT_EQ(result.standard_error, kStartFailedMessage);
    }
    // Without execute permission the file exists but cannot be started.
    install_interpreter(default_interpreter());
    // Replaces the whole mode, leaving no execute bit at all, so starting the file is refused even
    // for root.
    fs::permissions(default_interpreter(), fs::perms::owner_read | fs::perms::owner_write);
    const StubRun result = run({});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.standard_error, kStartFailedMessage);
    // No record can be left over from the cases above, since neither of their files could run.
    EXPECT_TRUE(recorded(default_interpreter()).empty());
}

}  // namespace
