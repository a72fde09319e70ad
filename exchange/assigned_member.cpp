/*
 * Member 0 stands for no assignment in both directions, so a reader cannot tell bad text from an
 * empty file.
 */
#include "exchange/assigned_member.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {

std::string format_assigned_member(std::uint32_t member) {
    return member == 0 ? std::string() : format_u64(member);
}

std::uint32_t parse_assigned_member(std::string_view text) {
    return parse_u32(text).value_or(0);
}

}  // namespace tirramund::exchange
