/*
 * Builds a clan on an existing world and then runs it one frame per world tick. The constructor
 * checks the options, installs the game functions, creates levels, wildlife, members, player, HUD,
 * time cycle, meteors and equipment, and as its last step links itself into a table shared by the
 * whole process. clan_world_tick looks the ticking world up in that table, runs the world's own
 * tick and then frame(), which handles switch events before anything moves and draws the HUD at
 * the end. The table's mutex guards the links, and the destructor removes the link before the
 * members go.
 */
#include "sim/clan_world/clan_world.hpp"

#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

#include "sim/engine/actors.hpp"
#include "sim/engine/clan.hpp"
#include "sim/engine/events.hpp"
#include "sim/engine/game_player.hpp"
#include "sim/characters/audio.hpp"
#include "sim/players/controller.hpp"
#include "sim/equipment/equipment.hpp"
#include "sim/image/object_names.hpp"
#include "sim/combat/laboratory_functions.hpp"
#include "sim/players/player_input.hpp"
#include "sim/characters/skeleton.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {


using WorldTick = platform::GameFunction<void, std::uintptr_t, std::int32_t, float>;

// The clan world of each stand-in world, and the world tick body the clan worlds chain onto (the
// stand-in world's own, the same for every image of the process).
struct FrameLink {
    std::uintptr_t world;
    ClanWorld* clan_world;
};

// The mutex guards both other fields. underlying stays null until the first clan world takes the
// tick slot and is kept from then on, because clan_world_tick stays in the slot after the links
// are gone and still has to run the world's own tick.
struct FrameLinks {
    std::mutex mutex;
    WorldTick underlying = nullptr;
    std::vector<FrameLink> links;
};

FrameLinks& frame_links() {
    // Allocated once and not freed, so no static destructor can remove the mutex while a late tick
    // or ClanWorld destructor still needs it.
    static FrameLinks* const instance = new FrameLinks;
    return *instance;
}

// UWorld::Tick with clan worlds: every world's own tick, then the frame of that world's clan world.
void TIRRAMUND_GAME_ABI clan_world_tick(std::uintptr_t world, std::int32_t tick_type, float delta_seconds) {
    WorldTick underlying = nullptr;
    ClanWorld* clan_world = nullptr;
    {
        // Both pointers are copied out and the lock ends with this block, before either is called.
        // The ClanWorld constructor and destructor take the same non-recursive mutex, so making or
        // destroying a clan world inside a tick that held it would deadlock.
        FrameLinks& table = frame_links();
        std::lock_guard lock(table.mutex);
        underlying = table.underlying;
        for (const FrameLink& link : table.links) {
            if (link.world == world) clan_world = link.clan_world;
        }
    }
    if (underlying != nullptr) underlying(world, tick_type, delta_seconds);
    if (clan_world != nullptr) clan_world->frame(delta_seconds);
}

std::uintptr_t TIRRAMUND_GAME_ABI resolver_body(std::uintptr_t address) { return resolve_weak_reference(address); }

void install_functions(GameImage& image) {
    install_character_functions(image);
    install_controller_functions(image);
    install_clan_functions(image);
    install_game_player_functions(image);
    install_game_event_functions(image);
    install_hud_functions(image);
    install_object_name_functions(image);
    install_time_cycle_functions(image);
    install_meteor_functions(image);
    install_bot_functions(image);
    install_skeleton_functions(image);
    install_audio_function(image);
    install_item_functions(image);
    install_combat_functions(image);
    install_input_functions(image);
    install_laboratory_functions(image);
    image.set_body<GameFunctionId::resolve_weak_reference>(&resolver_body);
}

void check(const ClanWorldOptions& options) {
    if (options.members.empty() || options.members.size() > kMaxClanMembers) {
        throw std::invalid_argument("a clan world needs 1 to " + std::to_string(kMaxClanMembers) + " members");
    }
    std::set<std::uint32_t> ids;
    bool played_found = false;
    for (const MemberSetup& m : options.members) {
        // insert() reports false for an ID already in the set, so IDs 3, 5, 3 throw at the third
        // member.
        if (m.id == 0 || !ids.insert(m.id).second) throw std::invalid_argument("member IDs must be unique and non-zero");
        // Takes the spawned flag rather than true, so a listed played member without a body is
        // refused like a missing one. The default played_member of 0 cannot match, as a zero ID
        // has thrown above.
        if (m.id == options.played_member) played_found = m.spawned;
    }
    if (!played_found) throw std::invalid_argument("the played member must be a spawned clan member");
}

}  // namespace

// Replaces each byte that is not an ASCII letter or digit by an underscore, so "Ana-2" gives
// /Game/Characters/Clan/SK_Ana_2.SK_Ana_2. It works on bytes, not characters: a two-byte UTF-8
// letter becomes two underscores. Different names can therefore share a path, as "A b" and "A-b"
// do.
std::u16string member_mesh_path(const std::string& name) {
    std::u16string asset = u"SK_";
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        asset.push_back(plain ? static_cast<char16_t>(c) : u'_');
    }
    return u"/Game/Characters/Clan/" + asset + u"." + asset;
}

ClanWorld::ClanWorld(GameImage& image, ObjectArena& objects, World& world, const ClanWorldOptions& options)
    : image_(image), objects_(objects), world_(world), handover_frames_(options.handover_frames) {
    check(options);
    // Before anything is installed: a clan world made after the module hooked the game would drop
    // its detours.
    {
        // This lock has to end with the block, because the constructor locks the same mutex again
        // when it links itself.
        FrameLinks& table = frame_links();
        std::lock_guard lock(table.mutex);
        for (const FrameLink& link : table.links) {
            if (link.world == world_.address()) throw std::invalid_argument("the world already has a clan world");
        }
        auto* current = reinterpret_cast<WorldTick>(image_.slot_target(GameFunctionId::world_tick));
        if (current != &clan_world_tick && table.underlying != nullptr && current != table.underlying) {
            throw std::logic_error("create the clan world before UWorld::Tick is hooked");
        }
    }
    install_functions(image_);
    register_game_class(image_, objects_, engine::switch_character_event::kClassName, kSwitchEventSize);
    create_static_keys(image_, objects_);

    clan_ = create_clan(objects_, options.members.size());
    // Levels come before the wildlife, which keeps a reference to them, and the wildlife before
    // the members, because equip_member needs the classes its constructor creates.
    levels_ = std::make_unique<WorldLevels>(objects_, world_.address(), options.levels, kLevelActorCapacity);
    wildlife_ = std::make_unique<Wildlife>(image_, objects_, *levels_);
    for (const MemberSetup& setup : options.members) {
        Member member;
        member.id = setup.id;
        member.name = setup.name;
        if (setup.spawned) {
            member.body = create_character(objects_, setup.id, setup.location, Rotator{0, setup.yaw, 0}, 0,
                                           member_mesh_path(setup.name));
            member.ai_controller = create_ai_controller(objects_, member.body.actor);
            world_.add_skeletal_mesh(member.body.mesh);
            give_hands(objects_, member.body.actor);
            wildlife_->equip_member(member.body.actor);
        }
        // An unspawned member still gets a process and a roster entry, with body actor 0.
        const std::uintptr_t process = create_member_process(
            objects_, Demographics{setup.id, setup.life_stage, setup.variant, setup.available});
        // The rest of the identity that recognises a member (an outsider) in every game.
        put<std::uint32_t>(process + engine::member_process::kGroupValue, 1000 + setup.id);
        // Gives 1 to 8, so the byte is not zero at the start: ID 7 gets 8 and ID 8 gets 1, with
        // group values 1007 and 1008.
        write_third_identity_byte(process, static_cast<std::uint8_t>(1 + setup.id % 8));
        member.entry = add_clan_member(objects_, clan_, process, member.body.actor);
        members_.push_back(member);
    }

    // check() made sure this lookup finds a spawned member, and the reference holds because
    // members_ no longer grows.
    const Member& played = *member(options.played_member);
    const std::uintptr_t controller = create_player_controller(objects_);
    player_ = create_game_player(objects_, clan_, controller, played.body.actor);
    set_current_member(clan_, played.entry.process);
    switch_events_ = std::make_unique<SwitchEventQueue>(image_, world_);
    // The event target holds a raw pointer to a queue that switch_events_ owns; the destructor
    // sets it back to 0 before the queue is freed.
    put(player_.event_target + kEventTargetQueue, reinterpret_cast<std::uintptr_t>(switch_events_.get()));
    hud_ = create_hud(objects_, controller, hud_recording_, options.canvas_width, options.canvas_height);
    put(controller + kControllerHud, hud_.object);
    follow_pawn_with_camera(controller);
    time_cycle_ = std::make_unique<TimeCycle>(image_, objects_, clan_, options.start_clock);
    meteors_ = std::make_unique<Meteors>(objects_, *levels_, options.meteors);
    for (const AnimalSetup& animal : options.animals) wildlife_->add_animal(animal);
    equipment_ = std::make_unique<Equipment>(image_, objects_, world_, *levels_, clan_);

    // The world's tick runs this clan world's frame from now on.
    FrameLinks& table = frame_links();
    std::lock_guard lock(table.mutex);
    auto* current = reinterpret_cast<WorldTick>(image_.slot_target(GameFunctionId::world_tick));
    if (current != &clan_world_tick) {
        // Recorded once, and not when clan_world_tick already holds the slot: as its own
        // underlying tick it would call itself without end.
        if (table.underlying == nullptr) table.underlying = current;
        image_.set_body<GameFunctionId::world_tick>(&clan_world_tick);
    }
    // Linking comes last because a tick may call frame() from here on, and frame() uses the parts
    // built above. A constructor that throws earlier leaves no link behind.
    table.links.push_back(FrameLink{world_.address(), this});
}

ClanWorld::~ClanWorld() {
    FrameLinks& table = frame_links();
    std::lock_guard lock(table.mutex);
    std::erase_if(table.links, [&](const FrameLink& link) { return link.clan_world == this; });
    for (const Member& m : members_) world_.remove_skeletal_mesh(m.body.mesh);
    put<std::uintptr_t>(player_.event_target + kEventTargetQueue, 0);
    forget_game_classes(objects_);
}

std::vector<std::uint32_t> ClanWorld::member_ids() const {
    std::vector<std::uint32_t> ids;
    for (const Member& m : members_) ids.push_back(m.id);
    return ids;
}

// The pointer leads into members_, which does not change size after construction, so it stays
// usable for the clan world's life. replace_body changes the body behind it.
const Member* ClanWorld::member(std::uint32_t id) const {
    for (const Member& m : members_) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

Member* ClanWorld::find(std::uint32_t id) {
    for (Member& m : members_) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

std::uint32_t ClanWorld::current_member() const { return sim::current_member(clan_); }

std::uintptr_t ClanWorld::pawn() const { return game_player_pawn(player_.object); }

void ClanWorld::set_playing(bool playing) { sim::set_playing(player_, playing); }

bool ClanWorld::game_switches_player(std::uint32_t id) {
    const Member* m = member(id);
    if (m == nullptr) return false;
    return image_.call<GameFunctionId::switch_player>(player_.object, m->entry.process);
}

// Wires the new actor up completely before the old one is retired, since location, rotation and
// wander velocity are read from the old actor. Health is not carried over: equip_member starts the
// new body at kMemberHealth.
Character ClanWorld::replace_body(std::uint32_t id) {
    Member* m = find(id);
    if (m == nullptr || m->body.actor == 0) throw std::invalid_argument("no spawned member with that ID");
    const Character old = m->body;
    // Has to be asked before possess() below changes who holds which body.
    const bool played = pawn() == old.actor;
    Character body = create_character(objects_, id, actor_location(old.actor), actor_rotation(old.actor),
                                      old.mesh_asset, {});
    // Moves both velocity floats, x at offset 0 and y at offset 4, as one 8-byte value.
    const auto wander = get<std::uint64_t>(old.actor + kCharacterWander);
    put(body.actor + kCharacterWander, wander);
    put(m->entry.member_object + kMemberObjectCharacter, body.actor);
    put(body.actor + kCharacterOwnController, m->ai_controller);
    give_hands(objects_, body.actor);
    wildlife_->equip_member(body.actor);
    if (played) {
        possess(player_.controller, body.actor);
        put(player_.object + engine::game_player::kPawn, body.actor);
    } else {
        possess(m->ai_controller, body.actor);
    }
    // Ends a scripted walk of the old actor, which would otherwise go on stepping a retired
    // object.
    walking_.stop(old.actor);
    world_.remove_skeletal_mesh(old.mesh);
    world_.add_skeletal_mesh(body.mesh);
    objects_.retire(old.actor);
    m->body = body;
    return body;
}

void ClanWorld::set_wander(std::uint32_t id, float velocity_x, float velocity_y) {
    const Member* m = member(id);
    if (m == nullptr || m->body.actor == 0) throw std::invalid_argument("no spawned member with that ID");
    put(m->body.actor + kCharacterWander, velocity_x);
    put(m->body.actor + kCharacterWander + 4, velocity_y);
}

void ClanWorld::recruit(std::uint32_t id) {
    const Member* m = member(id);
    if (m == nullptr) throw std::invalid_argument("no member with that ID");
    // Works on the process alone, so a member without a body can be recruited too.
    image_.call<GameFunctionId::recruitment_convert>(m->entry.process);
}

void ClanWorld::frame(float delta_seconds) {
    // Handled first, so that pawn() below already names the body handed over in this frame and the
    // loop leaves it to the player.
    switch_events_->handle_due(player_.object, handover_frames_, handover_blocked_, handover_displacement_);
    walking_.step(delta_seconds);
    drive_pawn_by_input(image_, player_.controller, delta_seconds);

    time_cycle_->advance(delta_seconds);
    const std::uintptr_t played = pawn();
    const Vec3 player_location = played != 0 ? actor_location(played) : Vec3{};
    for (const Member& m : members_) {
        const std::uintptr_t actor = m.body.actor;
        // Written as a negated comparison so that a NaN time step is skipped along with zero and
        // negative ones.
        if (actor == 0 || actor == played || !(delta_seconds > 0)) continue;
        const float vx = get<float>(actor + kCharacterWander);
        const float vy = get<float>(actor + kCharacterWander + 4);
        const bool following = played != 0 && follows_player(m.entry.member_object);
        if (vx == 0 && vy == 0 && !following) continue;
        const auto controller = get<std::uintptr_t>(actor + engine::pawn::kController);
        // One disabled part is enough to stop the member; having no controller at all does not
        // stop it.
        const bool thinking = actor_tick_enabled(actor) && logic_enabled(actor) &&
                              component_tick_enabled(m.body.movement) &&
                              (controller == 0 || actor_tick_enabled(controller)) &&
                              update_enabled(clan_, m.entry.process);
        if (!thinking) continue;
        // Following wins over wandering: a follower's wander velocity has no effect until it stops
        // following.
        if (following) {
            walk_after_player(actor, player_location, delta_seconds);
            continue;
        }
        Vec3 location = actor_location(actor);
        // Velocity is distance per second: 100 over a step of 0.1 moves the body by 10.
        location.x += vx * delta_seconds;
        location.y += vy * delta_seconds;
        place_actor(actor, location);
    }

    std::vector<std::uintptr_t> bodies;
    // Unspawned members add a 0, which Wildlife::frame skips. The order matters, as an animal
    // attacks the first living member in reach.
    for (const Member& m : members_) bodies.push_back(m.body.actor);
    wildlife_->frame(delta_seconds, bodies);

    // Comes after the moves above, so the camera follows the place the pawn has reached in this
    // frame.
    follow_pawn_with_camera(player_.controller);
    image_.call<GameFunctionId::hud_draw>(hud_.object);
}

}  // namespace tirramund::sim
