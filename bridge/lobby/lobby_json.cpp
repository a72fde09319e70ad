#include "bridge/lobby/lobby_json.hpp"

#include "exchange/text_fields.hpp"
#include "exchange/unicode.hpp"

namespace tirramund::bridge {
namespace {

// A client's phase is a word its host sent, so it is escaped like any outside text.
// Bytes of text that is not UTF-8 are escaped one by one so the line stays valid JSON.
void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const bool utf8 = exchange::is_valid_utf8(text);
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f || (byte >= 0x80 && !utf8)) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string format_network_lobby_json(std::string_view phase, std::uint32_t member,
                                      std::span<const LobbyJsonMember> members) {
    using exchange::format_u64;
    std::string out = "{\"phase\":";
    append_json_string(out, phase);
    out += ",\"member\":";
    out += format_u64(member);
    out += ",\"members\":[";
    bool first = true;
    for (const auto& entry : members) {
        if (!first) out += ',';
        first = false;
        out += "{\"id\":";
        out += format_u64(entry.id);
        out += ",\"age\":";
        out += format_u64(entry.age);
        out += ",\"active\":";
        out += entry.active ? "true" : "false";
        out += ",\"owner\":";
        out += format_u64(entry.owner);
        out += '}';
    }
    out += "]}\n";
    return out;
}

}  // namespace tirramund::bridge
