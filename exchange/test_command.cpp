/*
 * Parsing and formatting pass through the same validity check, so a command that breaks a range is
 * neither accepted nor written. Tokens are id, verb and duration, then one key character, or three
 * direction components and a scale.
 */
#include "exchange/test_command.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {
namespace {

// Round-trip precision for doubles.
constexpr int kExactDigits = 17;

bool command_is_valid(const TestCommand& c) {
    // The range is stated positively and then negated so that NaN, which fails every comparison,
    // is rejected; the scale test below does the same.
    if (c.id <= 0 || !(c.duration > 0.0 && c.duration <= kTestCommandMaxDuration)) return false;
    // Key commands return here, so their direction and scale are never checked.
    if (c.verb == TestVerb::key) return c.key != 0 && kTestKeyCharacters.find(c.key) != std::string_view::npos;
    if (!(c.scale > 0.0 && c.scale <= 1.0)) return false;
    // Comparing squared length avoids a square root: direction 0.6, 0, 0.8 gives 0.36 + 0.64 = 1.
    const double length_squared =
        c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] + c.direction[2] * c.direction[2];
    return length_squared >= kTestMoveMinLengthSquared && length_squared <= kTestMoveMaxLengthSquared;
}

}  // namespace

std::optional<TestCommand> parse_test_command(std::string_view content) {
    const auto tokens = split_whitespace(content);
    if (tokens.size() < 3) return std::nullopt;
    TestCommand command;
    auto id = parse_i64(tokens[0]);
    auto duration = parse_real(tokens[2]);
    if (!id || !duration) return std::nullopt;
    command.id = *id;
    command.duration = *duration;
    if (tokens[1] == "key") {
        if (tokens.size() != 4 || tokens[3].size() != 1) return std::nullopt;
        command.verb = TestVerb::key;
        command.key = tokens[3][0];
    } else if (tokens[1] == "move") {
        // In "5 move 2 1 0 0 0.5" the direction is tokens 3 to 5 and the scale is token 6, seven
        // in all.
        if (tokens.size() != 7) return std::nullopt;
        command.verb = TestVerb::move;
        for (std::size_t i = 0; i < 3; ++i) {
            auto component = parse_real(tokens[3 + i]);
            if (!component) return std::nullopt;
            command.direction[i] = *component;
        }
        auto scale = parse_real(tokens[6]);
        if (!scale) return std::nullopt;
        command.scale = *scale;
    } else {
        return std::nullopt;
    }
    if (!command_is_valid(command)) return std::nullopt;
    return command;
}

std::string format_test_command(const TestCommand& c) {
    if (!command_is_valid(c)) return {};
    std::string text = std::to_string(c.id) + '\t';
    if (c.verb == TestVerb::key) {
        // The string on the left makes the tab and the key append as characters instead of adding
        // up as integers.
        text += "key\t" + format_real(c.duration, kExactDigits) + '\t' + c.key;
    } else {
        text += "move\t" + format_real(c.duration, kExactDigits);
        for (double v : c.direction) text += '\t' + format_real(v, kExactDigits);
        text += '\t' + format_real(c.scale, kExactDigits);
    }
    return text + '\n';
}

}  // namespace tirramund::exchange
