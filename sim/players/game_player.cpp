/*
 * Builds the local player object and moves the player from one clan member's body to another.
 * create_game_player wires the controller, pawn, play state and weak references together, and
 * switch_player later reads those fields back to find the clan and the controller. A switch relies
 * on possess for the links between controllers and bodies, then updates the player's pawn field
 * and the clan's current member.
 */
#include "sim/players/game_player.hpp"

#include "sim/engine/clan.hpp"
#include "sim/engine/game_player.hpp"
#include "sim/characters/character.hpp"
#include "sim/clan/clan.hpp"
#include "sim/players/controller.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {


bool TIRRAMUND_GAME_ABI switch_player_body(std::uintptr_t game_player, std::uintptr_t process) {
    return switch_player(game_player, process);
}

}  // namespace

GamePlayer create_game_player(ObjectArena& objects, std::uintptr_t clan, std::uintptr_t controller,
                              std::uintptr_t pawn) {
    GamePlayer player;
    player.object = objects.create("UGCGamePlayer", kGamePlayerSize);
    player.controller = controller;
    player.play_state = objects.create("GCPlayState", kPlayStateSize);
    player.event_target = objects.create("GCGameEventTarget", kEventTargetSize);
    put(player.object + engine::game_player::kController, controller);
    put(player.object + engine::game_player::kPawn, pawn);
    put(player.object + engine::game_player::kPlayState, player.play_state);
    put_weak_reference(player.object + engine::game_player::kEventTarget, player.event_target);
    put_weak_reference(player.object + engine::game_player::kClan, clan);
    possess(controller, pawn);
    set_playing(player, true);
    return player;
}

void set_playing(const GamePlayer& player, bool playing) {
    put<std::uint8_t>(player.play_state + engine::play_state::kPlaying, playing ? 1 : 0);
}

std::uintptr_t game_player_pawn(std::uintptr_t game_player) {
    return get<std::uintptr_t>(game_player + engine::game_player::kPawn);
}

bool switch_player(std::uintptr_t game_player, std::uintptr_t process) {
    // The checks from here down to the body lookup come before the first field is written here, so
    // a false result leaves the controller links and the pawn field alone.
    const std::uintptr_t clan = resolve_weak_reference(game_player + engine::game_player::kClan);
    if (clan == 0 || process == 0) return false;
    const auto member_id = get<std::uint32_t>(process + engine::member_process::kMemberId);
    RosterEntry entry;
    // The member id alone is not enough: the roster entry must hold this very process object.
    if (!find_roster_entry(clan, member_id, entry) || entry.process != process) return false;
    const std::uintptr_t body = member_character(clan, member_id);
    if (body == 0) return false;
    const std::uintptr_t controller = get<std::uintptr_t>(game_player + engine::game_player::kController);
    const std::uintptr_t old_body = game_player_pawn(game_player);
    // When the member's body is already the played one, the links stay as they are and only the
    // clan's current member is set.
    if (old_body != body) {
        // The old body goes back to its own AI; the new one's AI lets go of it.
        if (old_body != 0) {
            const auto own = get<std::uintptr_t>(old_body + kCharacterOwnController);
            // Must run before the player's controller possesses the new body. The old body then
            // names its own controller, so possess finds it no longer names the player's and
            // leaves the fresh link and control flag alone.
            if (own != 0) possess(own, old_body);
        }
        const auto ai = get<std::uintptr_t>(body + kCharacterOwnController);
        // Only the AI's side is cleared here, because possess overwrites the body's controller
        // pointer next.
        if (ai != 0 && get<std::uintptr_t>(ai + kControllerPawn) == body) put<std::uintptr_t>(ai + kControllerPawn, 0);
        possess(controller, body);
        put(game_player + engine::game_player::kPawn, body);
    }
    set_current_member(clan, process);
    return true;
}

void install_game_player_functions(GameImage& image) {
    image.set_body<GameFunctionId::switch_player>(&switch_player_body);
}

}  // namespace tirramund::sim
