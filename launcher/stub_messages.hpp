#pragma once
// The two messages the stub can show the player.

#include <string_view>

#include "platform/message_box.hpp"

namespace tirramund::launcher {

struct StubMessage {
    std::string_view title;
    std::string_view text;
    platform::MessageBoxIcon icon;
};

// The interpreter or the launcher script is missing beside the stub.
inline constexpr StubMessage kPackageIncompleteMessage{
    "Tirramund Co-op — подготовка запуска",
    "Распакуйте полный пакет лаунчера рядом с TirramundCoop.exe.\nДля разработки: tools/build-launcher.ps1.",
    platform::MessageBoxIcon::information,
};

// The interpreter could not be started; the launcher script logs its own start-up problems there.
inline constexpr StubMessage kStartFailedMessage{
    "Tirramund Co-op",
    "Откройте local/launcher-errors.log для диагностики запуска.",
    platform::MessageBoxIcon::none,
};

}  // namespace tirramund::launcher
