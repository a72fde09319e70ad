/*
 * Keeps session.local pointing at the current body's mesh and animation instance, and formats the
 * latest animation sample for the status text.
 */
#include "native/tick/local_capture_step.hpp"

#include <sstream>

#include "native/layout/game_layout_clan.hpp"

namespace tirramund::native {

void local_capture_bookkeeping(AdapterSession& session, std::uint32_t member, std::uintptr_t body) {
    namespace offsets = layout::offsets;
    std::uintptr_t mesh = 0;
    std::uintptr_t instance = 0;
    // If either pointer cannot be read or is null, the values of the previous cycle stay as they
    // are.
    if (!read_field(body, offsets::kCharacterMesh, mesh) || mesh == 0 ||
        !read_field(mesh, offsets::kMeshAnimationInstance, instance) || instance == 0) {
        return;
    }
    LocalCapture& local = session.local;
    // The comparison must come before the assignment below, or a changed instance would go
    // unnoticed and a sample of the old one would be kept.
    if (instance != local.animation_instance) local.animation_sample.reset();
    local.animation_instance = instance;
    local.mesh = mesh;
    local.member = member;
}

std::string local_visual_text(const LocalCapture& local) {
    if (!local.animation_sample) return {};
    const exchange::PoseExtension& sample = *local.animation_sample;
    std::ostringstream out;
    out << sample.float_a << ',' << sample.state << ',' << sample.count_c << ',' << sample.count_d << ','
        << sample.flag_e << ',' << sample.float_b;
    return out.str();
}

}  // namespace tirramund::native
