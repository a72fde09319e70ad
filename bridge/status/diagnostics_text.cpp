/*
 * Checks a text's length and then each byte against a fixed ASCII set.
 */
#include "bridge/status/diagnostics_text.hpp"

namespace tirramund::bridge {

bool is_diagnostic_text(std::string_view text) {
    if (text.empty() || text.size() > kDiagnosticTextMaxBytes) return false;
    for (const char c : text) {
        // Tab, line feed and bytes above 0x7f match nothing here.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == ' ' || c == '-' || c == '.' || c == ':' || c == ';' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace tirramund::bridge
