#include "platform/message_box.hpp"

#include <cstdio>
#include <string>

namespace tirramund::platform {

void show_message_box(std::string_view title, std::string_view text, MessageBoxIcon) {
    std::string shown;
    shown.append(title).append("\n").append(text).append("\n");
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tirramund::platform
