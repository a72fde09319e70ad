/*
 * Lets game code look up a class, construct an event object from it and dispatch it to a queue
 * that performs the character switch some frames later. A process-wide registry ties each class to
 * its image and object arena: register_game_class fills it, find_class and construct_object read
 * it, and forget_game_classes removes an arena's entries. dispatch_event pushes onto the
 * SwitchEventQueue stored in the event target, and handle_due later checks each event, calls the
 * image's switch function and releases the event's reference. The registry and the queue have
 * separate locks.
 */
#include "sim/players/switch_character_event.hpp"

#include <stdexcept>
#include <vector>

#include "sim/engine/clan.hpp"
#include "sim/engine/events.hpp"
#include "sim/engine/objects.hpp"
#include "sim/characters/character.hpp"
#include "sim/players/game_player.hpp"

namespace tirramund::sim {
namespace {


// A registered class belongs to one image, and its instances are created in the arena it points
// to. The arena is not owned here, so its entries must be forgotten before it goes away.
struct GameClass {
    std::uintptr_t image_base;
    std::u16string name;
    std::uintptr_t object;
    std::size_t instance_size;
    ObjectArena* objects;
};

struct ClassRegistry {
    std::mutex mutex;
    std::vector<GameClass> classes;
};

ClassRegistry& registry() {
    // Allocated once and never deleted, so the registry stays usable while static objects are
    // destroyed at exit.
    static ClassRegistry* const instance = new ClassRegistry;
    return *instance;
}

// Lengths of names the lookup compares; a longer name is not a class name.
constexpr std::size_t kMaxClassNameLength = 1024;

// StaticFindObject for classes, in the process's published game image.
std::uintptr_t TIRRAMUND_GAME_ABI find_class(std::uintptr_t, std::uintptr_t outer, const char16_t* name, bool) {
    const GameImage* image = published_game_image();
    if (image == nullptr || name == nullptr || (outer != 0 && outer != engine::kAnyPackage)) return 0;
    std::u16string wanted;
    for (std::size_t i = 0; name[i] != 0; ++i) {
        // A name of exactly 1024 units is still compared; one more unit ends the search with 0,
        // which also bounds the read of an unterminated name.
        if (i >= kMaxClassNameLength) return 0;
        wanted.push_back(name[i]);
    }
    ClassRegistry& table = registry();
    std::lock_guard lock(table.mutex);
    for (const GameClass& c : table.classes) {
        if (c.image_base == image->base() && c.name == wanted) return c.object;
    }
    return 0;
}

// StaticConstructObject: a zeroed instance of the class with its class and outer filled in.
std::uintptr_t TIRRAMUND_GAME_ABI construct_object(std::uintptr_t class_object, std::uintptr_t outer, std::uint64_t,
                                                   std::uint32_t, std::uint32_t, std::uintptr_t, bool, void*, bool) {
    GameClass found{};
    {
        ClassRegistry& table = registry();
        std::lock_guard lock(table.mutex);
        for (const GameClass& c : table.classes) {
            // Copied by value, because the lock is released before the instance is created and the
            // vector may change after that.
            if (c.object == class_object) found = c;
        }
    }
    if (found.object == 0) return 0;
    const std::string class_name(found.name.begin(), found.name.end());  // class names are ASCII
    const std::uintptr_t object = found.objects->create(class_name, found.instance_size);
    put(object + kObjectClass, class_object);
    put(object + kObjectOuter, outer);
    return object;
}

// Queues the event at its target; the game handles it in a later frame.
void TIRRAMUND_GAME_ABI dispatch_event(std::uintptr_t target, std::uintptr_t event) {
    if (target == 0 || event == 0) return;
    auto* queue = reinterpret_cast<SwitchEventQueue*>(get<std::uintptr_t>(target + kEventTargetQueue));
    if (queue != nullptr) queue->push(event);
}

void release_reference(std::uintptr_t reference) {
    if (reference == 0) return;
    const auto count = get<std::uint32_t>(reference + engine::member_reference::kCount);
    // Stops at zero, since the unsigned count would otherwise wrap to a huge value.
    if (count > 0) put(reference + engine::member_reference::kCount, count - 1);
}

}  // namespace

std::uintptr_t register_game_class(GameImage& image, ObjectArena& objects, const std::u16string& name,
                                   std::size_t instance_size) {
    ClassRegistry& table = registry();
    std::lock_guard lock(table.mutex);
    for (const GameClass& c : table.classes) {
        // Registering the same name again for the same image returns the first class object; the
        // new size and arena are ignored.
        if (c.image_base == image.base() && c.name == name) return c.object;
    }
    const std::uintptr_t object = objects.create("Class", kClassObjectSize);
    table.classes.push_back(GameClass{image.base(), name, object, instance_size, &objects});
    return object;
}

void forget_game_classes(const ObjectArena& objects) {
    ClassRegistry& table = registry();
    std::lock_guard lock(table.mutex);
    std::erase_if(table.classes, [&](const GameClass& c) { return c.objects == &objects; });
}

void SwitchEventQueue::push(std::uintptr_t event) {
    std::lock_guard lock(mutex_);
    // A full queue drops the new event rather than an old one. Its reference is released here
    // because handle_due will never see it, and it does not count as handled.
    if (pending_.size() >= kMaxPendingGameEvents) {
        release_reference(get<std::uintptr_t>(event + engine::switch_character_event::kReference));
        return;
    }
    // The current frame is stored with the event so that handle_due can measure its wait.
    pending_.push_back(Pending{event, world_.frames_ticked()});
}

void SwitchEventQueue::handle_due(std::uintptr_t game_player, std::uint32_t handover_frames, bool blocked,
                                  const Vec3& displacement) {
    const std::uint64_t frame = world_.frames_ticked();
    std::vector<std::uintptr_t> due;
    {
        std::lock_guard lock(mutex_);
        // Blocked events stay queued but keep ageing, so once unblocked, those past the handover
        // delay are all taken in one call.
        if (blocked) return;
        // Events are queued in frame order, so the loop can stop at the first one that is too
        // young. With handover_frames of 3, an event queued in frame 10 is taken in frame 13, and
        // with 0 it is taken at once.
        while (!pending_.empty() && frame - pending_.front().frame >= handover_frames) {
            due.push_back(pending_.front().event);
            pending_.pop_front();
        }
    }
    const auto switch_function =
        image_.function<GameFunctionId::switch_player>();
    // Runs without the queue's lock, so an event dispatched during a switch can still be pushed;
    // it waits for a later call because due is already fixed.
    for (const std::uintptr_t event : due) {
        const auto reference = get<std::uintptr_t>(event + engine::switch_character_event::kReference);
        const auto class_object = get<std::uintptr_t>(event + kObjectClass);
        // Looked up again for each event. An unregistered class gives 0, and the event then counts
        // as malformed.
        const std::uintptr_t expected = [&] {
            ClassRegistry& table = registry();
            std::lock_guard lock(table.mutex);
            for (const GameClass& c : table.classes) {
                if (c.image_base == image_.base() && c.name == engine::switch_character_event::kClassName) return c.object;
            }
            return std::uintptr_t{0};
        }();
        // A malformed event skips the switch but is still released, marked destroyed and counted
        // as handled below.
        const bool well_formed = class_object != 0 && class_object == expected &&
                                 get<std::uint8_t>(event + engine::switch_character_event::kActive) ==
                                     engine::switch_character_event::kActiveValue &&
                                 get<std::uint8_t>(event + engine::switch_character_event::kMode) ==
                                     engine::switch_character_event::kModeValue;
        const std::uintptr_t before = game_player_pawn(game_player);
        if (well_formed && switch_function(game_player, get<std::uintptr_t>(event + engine::switch_character_event::kProcess))) {
            const std::uintptr_t body = game_player_pawn(game_player);
            // The displacement applies only when the played body really changed; a switch to the
            // member already played leaves the body where it stands.
            if (body != before) {
                Vec3 location = actor_location(body);
                location.x += displacement.x;
                location.y += displacement.y;
                location.z += displacement.z;
                place_actor(body, location);
            }
        }
        release_reference(reference);
        put<std::uintptr_t>(event, 0);  // the game destroys the handled event
        std::lock_guard lock(mutex_);
        ++handled_;
    }
}

std::size_t SwitchEventQueue::pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

std::uint64_t SwitchEventQueue::handled() const {
    std::lock_guard lock(mutex_);
    return handled_;
}

void install_game_event_functions(GameImage& image) {
    image.set_body<GameFunctionId::find_class>(&find_class);
    image.set_body<GameFunctionId::construct_object>(&construct_object);
    image.set_body<GameFunctionId::dispatch_event>(&dispatch_event);
}

}  // namespace tirramund::sim
