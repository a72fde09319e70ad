// The win32 debugger output: the text reaches the debugger's channel (the exception that
// OutputDebugString raises, seen by a vectored handler as a debugger would see it) byte for byte
// and only the view's bytes; inside a fault guard it is no fault.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/debug_output.hpp"
#include "platform/game_call.hpp"
#include "tests/windows/check.hpp"

namespace {

using tirramund::platform::debug_output;
using tirramund::windows_tests::Checks;

// Texts the debugger channel received, in order.
std::string g_received;
int g_messages = 0;

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && record.NumberParameters >= 2) {
        // The parameters are the length with the terminating zero and the text.
        const auto length = static_cast<std::size_t>(record.ExceptionInformation[0]);
        const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        if (length > 0) g_received.append(text, length - 1);
        ++g_messages;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// What one call of debug_output delivered.
std::string delivered(std::string_view text) {
    g_received.clear();
    g_messages = 0;
    debug_output(text);
    return g_messages == 1 ? g_received : "<" + std::to_string(g_messages) + " messages>";
}

void check_texts(Checks& checks) {
    const std::string line = "TirramundCoopNative: requires pinned UE4SS 3.0.1 DLL SHA256.\n";
    TIRRAMUND_CHECK(checks, delivered(line) == line);
    const std::string utf8 = "\xd0\xbe\xd1\x82\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xba\xd0\xb0\n";
    TIRRAMUND_CHECK(checks, delivered(utf8) == utf8);
    TIRRAMUND_CHECK(checks, delivered("").empty());
    // A view into a longer text without its own terminator.
    const std::string longer = "first part|second part";
    TIRRAMUND_CHECK(checks, delivered(std::string_view(longer).substr(0, 10)) == "first part");
}

void check_inside_guard(Checks& checks) {
    g_received.clear();
    const bool ok = tirramund::platform::guarded_invoke([](void*) { debug_output("guarded\n"); }, nullptr);
    TIRRAMUND_CHECK(checks, ok);
    TIRRAMUND_CHECK(checks, g_received == "guarded\n");
}

}  // namespace

int main() {
    Checks checks;
    void* handler = AddVectoredExceptionHandler(1, &on_exception);
    if (!TIRRAMUND_CHECK(checks, handler != nullptr)) return checks.finish();
    check_texts(checks);
    check_inside_guard(checks);
    RemoveVectoredExceptionHandler(handler);
    return checks.finish();
}
