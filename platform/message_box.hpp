#pragma once
// Tells the player something that needs no answer but OK.

#include <string_view>

namespace tirramund::platform {

enum class MessageBoxIcon { none, information };

// Shows title and text (UTF-8) and returns once the player dismissed them.
// Windows: a message box without owner window and with an OK button. POSIX: the title, then the
// text, each on its own line on the standard error stream.
void show_message_box(std::string_view title, std::string_view text, MessageBoxIcon icon);

}  // namespace tirramund::platform
