// The exports that work on clan members: tirramund_select_member, tirramund_set_member_update and
// tirramund_clan_records. All of them need the game thread.

#include <stdexcept>
#include <string>

#include "native/players/clan_records.hpp"
#include "native/players/clan_roster.hpp"
#include "native/identity/code_identity.hpp"
#include "native/frame/export_frame.hpp"
#include "native/game/game_checks.hpp"
#include "native/tick/member_selection.hpp"

namespace tirramund::native {
namespace {

using F = layout::GameFunctionId;

// Takes the three arguments in the order clan, member, player; the reply or refusal comes from
// select_member.
std::string select_member_body(LuaArguments& args) {
    const std::uintptr_t clan = args.object_address();
    const std::uint32_t member = args.member_id();
    const std::uintptr_t game_player = args.object_address();
    return select_member(image_identity(), clan, member, game_player);
}

std::string set_member_update_body(LuaArguments& args) {
    const std::uintptr_t clan = args.object_address();
    const std::uint32_t member = args.member_id();
    const std::int64_t enabled = args.integer();
    // Arguments are judged before the thread and the clan, so a bad value gets this message on any
    // thread.
    if (enabled != 0 && enabled != 1) throw std::runtime_error("ERROR: enabled integer 0 or 1 required");
    const GameImage image = image_identity();
    require_game_thread(image);
    // The clan must be known to be live before its roster is read below.
    require_live_uobject(image, clan);
    require_code_identity(image, F::set_update_enabled, "ERROR: SetUpdateEnabled code identity required");
    std::uintptr_t process = 0;
    for (const RosterMember& entry : read_clan_roster(clan)) {
        // An unusable entry met before the wanted member refuses the whole call. Entries after the
        // match are not looked at.
        if (!entry.usable) throw std::runtime_error(std::string(kLiveMemberProcessRequired));
        if (entry.id == member) {
            process = entry.process;
            break;
        }
    }
    // Covers both an ID that is not in the roster and a match whose process is 0.
    if (process == 0) throw std::runtime_error("ERROR: select an available NPC member ID");
    // The game is called only when the current state differs, so asking twice for the same state
    // is answered with OK and changes nothing.
    if (member_update_enabled(clan, process) != (enabled == 1) &&
        !GameCalls(image).set_update_enabled(clan, process, enabled == 1)) {
        throw std::runtime_error("ERROR: SetUpdateEnabled access fault; restart laboratory instance");
    }
    return "OK";
}

// The thread, the clan and the identity of the game function are checked in that order before the
// records are built, because building them uses all three.
std::string clan_records_body(LuaArguments& args) {
    const std::uintptr_t clan = args.object_address();
    const GameImage image = image_identity();
    require_game_thread(image);
    require_live_uobject(image, clan);
    require_code_identity(image, F::get_member_character, "ERROR: GetMemberCharacter code identity required");
    return clan_records_text(GameCalls(image), clan);
}

}  // namespace
}  // namespace tirramund::native

TIRRAMUND_LUA_EXPORT(tirramund_select_member, tirramund::native::select_member_body)
TIRRAMUND_LUA_EXPORT(tirramund_set_member_update, tirramund::native::set_member_update_body)
TIRRAMUND_LUA_EXPORT(tirramund_clan_records, tirramund::native::clan_records_body)
