#include "platform/message_box.hpp"

#include <windows.h>

#include "platform/win32/utf16.hpp"

namespace tirramund::platform {

void show_message_box(std::string_view title, std::string_view text, MessageBoxIcon icon) {
    const std::wstring wide_title = win32::utf16_from_utf8(title);
    const std::wstring wide_text = win32::utf16_from_utf8(text);
    const UINT style = MB_OK | (icon == MessageBoxIcon::information ? MB_ICONINFORMATION : 0U);
    MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), style);
}

}  // namespace tirramund::platform
