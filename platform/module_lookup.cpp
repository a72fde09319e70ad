/*
 * Respells exported names for ELF lookups: "f@@8" becomes "f$$8", and a null name gives an empty
 * string.
 */
#include "platform/module_lookup.hpp"

namespace tirramund::platform {

std::string posix_symbol_spelling(const char* exact_name) {
    std::string spelled = exact_name == nullptr ? std::string() : std::string(exact_name);
    for (char& character : spelled) {
        if (character == '@') character = '$';
    }
    return spelled;
}

}  // namespace tirramund::platform
