#include "native/local_pose.hpp"

#include <atomic>

#include "exchange/pose_line.hpp"

namespace tirramund::native {
namespace {

// Written on the game thread, read by the HUD detour (also the game thread); atomic for the stop export's
// thread, which never writes it.
std::atomic<std::uintptr_t> g_local_body{0};

}  // namespace

std::uintptr_t local_body() { return g_local_body.load(); }
void remember_local_body(std::uintptr_t body) { g_local_body.store(body); }
void forget_local_body() { g_local_body.store(0); }

std::string local_pose_text(std::uint64_t sequence, std::uint32_t member, const ActorPose& pose) {
    exchange::PoseLine line;
    line.sequence = sequence;
    line.member = member;
    for (std::size_t i = 0; i < 3; ++i) {
        line.location[i] = pose.location[i];
        line.rotation[i] = pose.rotation[i];
    }
    line.reserved = 0;
    std::string text = exchange::format_pose_line(line, exchange::kNativePoseDigits);
    if (!text.empty()) text += '\n';
    return text;
}

}  // namespace tirramund::native
