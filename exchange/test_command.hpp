#pragma once
// `test-command.tsv` (written by laboratory tooling): one command for the local character:
// an id, a verb, a duration and the verb's tokens, separated by white space.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirramund::exchange {

inline constexpr double kTestCommandMaxDuration = 3.0;   // seconds; above 0 and at most this
inline constexpr double kTestMoveMinLengthSquared = 0.000001;
inline constexpr double kTestMoveMaxLengthSquared = 1.001;
inline constexpr std::string_view kTestKeyCharacters = "ACDEFHJKLMQRSWXZ";
inline constexpr std::size_t kTestCommandReadCap = 4096;

enum class TestVerb { key, move };

struct TestCommand {
    std::int64_t id = 0;     // above 0; the laboratory acts on new ids
    TestVerb verb = TestVerb::key;
    double duration = 0;     // seconds, above 0 and at most 3
    char key = 0;            // "key": one of A C D E F H J K L M Q R S W X Z
    std::array<double, 3> direction{};  // "move": squared length 0.000001 to 1.001
    double scale = 0;        // "move": above 0 and at most 1

    bool operator==(const TestCommand&) const = default;
};

// Nothing for an unknown verb, a failed check or extra tokens.
std::optional<TestCommand> parse_test_command(std::string_view content);

// Tokens separated by tabs and a line end; empty when the command fails a check.
std::string format_test_command(const TestCommand& command);

}  // namespace tirramund::exchange
