// The laboratory exports: tirramund_test_axis, tirramund_test_modifier, tirramund_test_carry,
// tirramund_test_recruitment, tirramund_test_equipment and tirramund_test_combat. Each needs the game
// thread first, then reads its arguments in order, then checks the run.

#include <cstdint>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "native/game/actor_pose.hpp"
#include "native/equipment/carried_children.hpp"
#include "native/session/combat_calls.hpp"
#include "native/combat/combat_observation.hpp"
#include "native/combat/combat_scope.hpp"
#include "native/tick/combat_step.hpp"
#include "native/layout/game_layout_combat.hpp"
#include "native/layout/game_layout_world.hpp"
#include "native/world/time_cycle_calls.hpp"
#include "native/players/clan_roster.hpp"
#include "native/session/equipment_calls.hpp"
#include "native/equipment/equipment_capture.hpp"
#include "native/frame/export_frame.hpp"
#include "native/game/game_calls.hpp"
#include "native/game/game_checks.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/layout/game_layout_laboratory.hpp"
#include "native/tick/laboratory_input.hpp"
#include "native/laboratory/laboratory_keys.hpp"
#include "native/session/native_state.hpp"
#include "native/identity/pinned_identity.hpp"
#include "native/recruitment/recruitment.hpp"
#include "native/tick/recruitment_step.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
using F = layout::GameFunctionId;

// With kAxisValueScale this lets through axis values from -100.0 to 100.0; an argument of 500
// reaches the game as 0.5.
constexpr std::int64_t kMaxAxisValue = 100000;
constexpr float kAxisValueScale = 1000.0f;
// The time step handed to the game is fixed at a thirtieth of a second, whatever the real frame
// took.
constexpr float kAxisDeltaSeconds = 1.0f / 30.0f;
constexpr std::int64_t kMaxModifierDurationMs = 5000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// Being [[noreturn]], it may end a body that has to return a string, as at the close of
// test_recruitment_body.
[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// The game thread, checked before any argument is read.
GameImage game_thread_image() {
    // The bodies below call this for the check alone and drop the result; their game calls use the
    // image stored in the running session.
    const GameImage image = image_identity();
    require_game_thread(image);
    return image;
}

// The controller of the local character, 0 when there is none.
std::uintptr_t local_controller(const AdapterSession& session) {
    // A missing character, a failed read and a character without a controller all come out as 0,
    // so callers have one case to refuse.
    std::uintptr_t controller = 0;
    const std::uintptr_t character = session.presentation.local_character;
    if (character == 0 || !read_field(character, offsets::kPawnController, controller)) return 0;
    return controller;
}

// Sends one axis value to the local character's controller. The checks run from cheap to costly,
// and the key copy comes directly before the call that consumes it.
std::string test_axis_body(LuaArguments& args) {
    game_thread_image();
    const std::int64_t axis = args.integer();
    const std::int64_t value = args.integer();
    AdapterSession* session = running_session();
    // The axis has to be 0 or 1 here because it indexes kTestAxisKeyRvas further down without
    // another check.
    if (session == nullptr || (axis != 0 && axis != 1) || value < -kMaxAxisValue || value > kMaxAxisValue) {
        fail("ERROR: bounded active test input required");
    }
    // The key copy takes a reference that only the game's call gives back, so nothing is copied for
    // a call that cannot be made.
    if (!function_offset_known(F::input_axis)) fail("ERROR: test axis access fault");
    const std::uintptr_t controller = local_controller(*session);
    KeyValue key{};
    // Without a controller no key is copied at all. That case is reported as unreadable, so it
    // shares the controller refusal below and no reference is taken.
    const KeyCopy copy = controller != 0
                             ? copy_key_value(session->start.image, layout::kTestAxisKeyRvas[axis], key)
                             : KeyCopy::unreadable;
    if (copy == KeyCopy::unreadable) fail("ERROR: test controller required");
    if (copy == KeyCopy::metadata_dead) fail("ERROR: test axis metadata required");
    bool handled = false;
    // The return value tells whether the call went through, while handled receives the game's own
    // answer. Only the first is an error; an unhandled axis is still reported as submitted.
    if (!call_if_known<layout::signatures::InputAxis>(
            session->start.image, F::input_axis, handled, controller, static_cast<const void*>(key.data()),
            static_cast<float>(value) / kAxisValueScale, kAxisDeltaSeconds, 1, false)) {
        fail("ERROR: test axis access fault");
    }
    return handled ? "OK axis handled" : "OK axis submitted";
}

// Presses one of two modifier keys for a limited time. The press happens here, and the key, its
// controller and the deadline are left in the laboratory state for the later release. A duration
// of 0 only releases what is held.
std::string test_modifier_body(LuaArguments& args) {
    game_thread_image();
    const std::int64_t modifier = args.integer();
    const std::int64_t duration_ms = args.integer();
    AdapterSession* session = running_session();
    // The modifier indexes kTestModifierKeys below, so it must be 0 or 1 before that line is
    // reached.
    if (session == nullptr || (modifier != 0 && modifier != 1) || duration_ms < 0 ||
        duration_ms > kMaxModifierDurationMs) {
        fail("ERROR: active modifier test with duration 0..5000 required");
    }
    // There is room for one held key only. Pressing a new one before the old one is released would
    // overwrite the record needed to let the old one go.
    if (!release_test_modifier(*session)) fail("ERROR: test modifier release requires inspection");
    // This return comes before the controller lookup, so a plain release does not depend on a
    // local character being found here.
    if (duration_ms == 0) return "OK released";
    const std::uintptr_t controller = local_controller(*session);
    if (controller == 0) fail("ERROR: test controller required");
    LaboratoryState& laboratory = session->laboratory;
    const char key = layout::kTestModifierKeys[modifier];
    if (!key_call(session->start.image, laboratory, controller, key, true)) {
        // Never pressed, so there is nothing for the tick to release.
        fail("ERROR: test modifier press requires inspection");
    }
    // Written only after a successful press. The controller is kept along with the key because the
    // local character may have another one by the time the key is released.
    laboratory.held_modifier = key;
    laboratory.held_modifier_controller = controller;
    // The deadline is on the session clock in nanoseconds: 250 ms gives now plus 250,000,000.
    laboratory.modifier_release_ns = session->now_ns() + duration_ms * kNanosecondsPerMillisecond;
    return "OK pressed";
}

// Moves one child to the local member's back (socket 0) or front (socket 1), or takes it off both
// (socket 2). It starts from what is carried now, so a place the request does not touch keeps its
// child.
std::string test_carry_body(LuaArguments& args) {
    game_thread_image();
    const std::uint32_t child = args.member_id();
    const std::int64_t socket = args.integer();
    AdapterSession* session = running_session();
    if (session == nullptr || socket < 0 || socket > 2) fail("ERROR: active carry test with socket 0..2 required");
    SessionEquipmentGame game(*session);
    const std::uintptr_t character = session->presentation.local_character;
    std::uint32_t member = 0;
    std::uintptr_t component = 0;
    exchange::EquipmentState wanted;
    // The order matters: the component is found through the character, and the children are read
    // from the component. Any failure refuses before anything is changed.
    if (character == 0 || !read_current_member(session->start.clan, member) ||
        !game.equipment_component(character, component) || component == 0 ||
        !capture_children(game, component, wanted.child_on_back, wanted.child_in_front)) {
        fail("ERROR: carry capture required");
    }
    // The child is first cleared from both places so that it cannot end up in two. With 7 on the
    // back and 9 in front, child 7 and socket 1 give back 0 and front 7, replacing 9; socket 2
    // gives back 0 and front 9.
    if (wanted.child_on_back == child) wanted.child_on_back = 0;
    if (wanted.child_in_front == child) wanted.child_in_front = 0;
    if (socket == 0) wanted.child_on_back = child;
    if (socket == 1) wanted.child_in_front = child;
    if (!apply_carried_children(game, character, member, wanted)) fail("ERROR: carry transition requires inspection");
    return "OK";
}

// Member ID 0 lists the identities in the clan roster; any other ID asks for that outsider to be
// converted to a member. Spectator sessions are refused for both.
std::string test_recruitment_body(LuaArguments& args) {
    game_thread_image();
    const std::uint32_t member = args.member_id();
    AdapterSession* session = running_session();
    if (session == nullptr || session->start.spectator) fail("ERROR: active recruitment test required");
    const std::vector<RosterMember> roster = read_clan_roster(session->start.clan);
    // The list has one line per member with six tab-separated values, the member ID first and the
    // status last. Entries that are unusable or cannot be read are left out, so the text may be
    // empty.
    if (member == 0) {
        std::string lines;
        for (const RosterMember& entry : roster) {
            MemberIdentity identity;
            if (!entry.usable || !read_member_identity(entry.process, identity)) continue;
            lines += std::to_string(identity.member) + '\t' + std::to_string(identity.group_value) + '\t' +
                     std::to_string(identity.life_stage) + '\t' + std::to_string(identity.second_demographic) + '\t' +
                     std::to_string(identity.third_demographic) + '\t' + std::to_string(identity.status) + '\n';
        }
        return lines;
    }
    for (const RosterMember& entry : roster) {
        if (!entry.usable || entry.id != member) continue;
        MemberIdentity identity;
        // Three things must hold before the conversion: the identity is readable, its status is
        // still below the outsider limit, and this session has recorded the member as an observed
        // outsider.
        if (!read_member_identity(entry.process, identity) || identity.status >= kOutsiderStatusLimit ||
            !session->recruitment.observed_outsiders.contains(member)) {
            fail("ERROR: observed outsider required");
        }
        // The identity is read again because a successful call is not taken as proof; the status
        // must now equal kMemberStatus.
        MemberIdentity after;
        if (!convert_outsider(session->game, entry.process) || !read_member_identity(entry.process, after) ||
            after.status != kMemberStatus) {
            fail("ERROR: stock conversion requires inspection");
        }
        return "OK converted";
    }
    // Reached when no usable roster entry has this ID, which includes a member whose entry exists
    // but is unusable.
    fail("ERROR: unknown test outsider");
}

// The running session with the combat laboratory flag and a known local character.
AdapterSession& laboratory_session(const char* refusal) {
    // Callers pass their own refusal text and may rely on a nonzero local character afterwards.
    AdapterSession* session = running_session();
    if (session == nullptr || !session->start.combat_laboratory || session->presentation.local_character == 0) {
        fail(refusal);
    }
    return *session;
}

// Role 1: the session role the combat replica step copies from clock-control.tsv.
bool host_role(const AdapterSession& session) { return session.combat.role == exchange::ClockMode::host; }

// The order is part of the interface: callers choose an item by its index, and kStockSecondHand is
// an index into the same list.
constexpr const char* kStockDefinitions[] = {"ThinStick", "DeadBranch", "SharpStick", "Basalt", "Coconut"};
constexpr std::int64_t kStockCount = static_cast<std::int64_t>(std::size(kStockDefinitions));
constexpr std::size_t kStockSecondHand = 3;  // "Basalt"

// A stock slot: the definition and, for an additive object that is its class's default object, the
// class name as additive definition. Nothing when an object cannot be found or derived.
struct StockSlot {
    // The parameters hold the objects that were looked up, and the two strings below hold the
    // names they were looked up by.
    SpawnParameters parameters;
    std::uintptr_t additive = 0;
    std::string definition;
    std::string additive_definition;
};

// Works back from an additive object to its class, takes the class name as the additive
// definition, then looks up both definitions and derives the additive from them. The stock index
// must already be in range, as it is not checked here.
std::optional<StockSlot> stock_slot(SessionEquipmentGame& game, std::uintptr_t additive_object, std::size_t stock) {
    std::uintptr_t class_object = 0;
    std::uintptr_t default_object = 0;
    // The chain goes from object to class and from class to default object, and must end at the
    // object it began with. An ordinary instance of the class therefore gives nothing.
    if (!field_offset_known(layout::StandInField::class_default_object) ||
        !read_field(additive_object, layout::offsets::kObjectClass, class_object) || class_object == 0 ||
        !read_field(class_object, layout::offsets::kClassDefaultObject, default_object) ||
        default_object != additive_object) {
        return std::nullopt;
    }
    StockSlot slot;
    slot.definition = kStockDefinitions[stock];
    slot.additive_definition = game.object_name(class_object);
    slot.parameters.definition = game.find_item_object(slot.definition, ItemObjectRole::definition);
    slot.parameters.additive_definition =
        game.find_item_object(slot.additive_definition, ItemObjectRole::additive_definition);
    // The derivation stands after the zero checks because it needs both definitions. A derivation
    // that succeeds but yields 0 is refused as well.
    if (slot.additive_definition.empty() || slot.parameters.definition == 0 || slot.parameters.additive_definition == 0 ||
        !game.derive_additive(slot.parameters.definition, slot.parameters.additive_definition, slot.additive) ||
        slot.additive == 0) {
        return std::nullopt;
    }
    return slot;
}

// Reports both hands of a member as text. States that cannot be read give a WAIT reply instead of
// an exception, so a caller can simply ask again.
std::string equipment_report(AdapterSession& session, SessionEquipmentGame& game, std::uint32_t member) {
    std::uintptr_t character = 0;
    std::uintptr_t component = 0;
    if (!session.game.member_character(session.start.clan, member, character) || character == 0 ||
        !game.equipment_component(character, component) || component == 0) {
        return "WAIT member";
    }
    exchange::EquipmentState state;
    if (!capture_equipment(game, character, state)) return "WAIT equipment";
    std::string text;
    for (int i = 0; i < 2; ++i) {
        // The last field of each slot comes from the component itself and not from the captured
        // state, so it shows whether an additive object is really attached. Two slots with empty
        // names and no additive read ":::0|:::0".
        std::uintptr_t additive = 0;
        if (!game.slot_additive(component, i, additive)) return "WAIT attachment";
        const exchange::EquipmentSlot& slot = state.slots[static_cast<std::size_t>(i)];
        if (i > 0) text += '|';
        text += slot.item_definition + ':' + slot.item_key + ':' + slot.additive_definition + ':' +
                (additive != 0 ? '1' : '0');
    }
    return text;
}

// Operation 0 reports a member's hands, 1 checks whether a stock combination can be built, 2
// equips it on the local character and 3 removes the additive from slot 0. The arguments after the
// operation differ: a member ID for 0, an object and a stock index for 1 and 2, none for 3.
std::string test_equipment_body(LuaArguments& args) {
    game_thread_image();
    const std::int64_t operation = args.integer();
    AdapterSession& session = laboratory_session("ERROR: equipment laboratory required");
    SessionEquipmentGame game(session);
    // Answered before the role check, so the report is available to sessions that are not host.
    if (operation == 0) return equipment_report(session, game, args.member_id());
    if (operation < 1 || operation > 3) return "ERROR: equipment laboratory operation";
    if (!host_role(session)) return "ERROR: host equipment laboratory required";
    std::uintptr_t component = 0;
    if (!game.equipment_component(session.presentation.local_character, component) || component == 0) {
        return "WAIT equipment";
    }
    if (operation == 3) {
        // As the additive step with none: removed, and the component then reports none.
        std::uintptr_t left = 0;
        // Removal is placing 0. It counts only if the component, asked again, reports no additive.
        return game.place_additive(component, 0, 0) && game.slot_additive(component, 0, left) && left == 0
                   ? "OK removed attachment"
                   : "ERROR: removal";
    }
    const std::uintptr_t additive_object = args.object_address();
    const std::int64_t stock = args.integer();
    // This bound protects the index into kStockDefinitions inside stock_slot.
    if (stock < 0 || stock >= kStockCount) return "ERROR: base item";
    const std::optional<StockSlot> first = stock_slot(game, additive_object, static_cast<std::size_t>(stock));
    // An object that does not qualify is an expected outcome when many are tried in turn, so it is
    // answered with a plain word and not an error.
    if (!first) return "skip";
    // Operation 1 ends here, before any hand is touched.
    if (operation == 1) return first->definition + "+" + first->additive_definition;
    // The second hand gets a plain item: only its definition is set. It is looked up before the
    // hands are emptied, so a failed lookup leaves the equipment as it was.
    SpawnParameters second;
    second.definition = game.find_item_object(kStockDefinitions[kStockSecondHand], ItemObjectRole::definition);
    if (second.definition == 0) return "ERROR: second hand";
    if (!game.unequip(component, 0, false) || !game.unequip(component, 1, false)) return "ERROR: empty hand";
    // Both slots are filled first and the additive goes on last, since it belongs to the item just
    // loaded into slot 0.
    if (!game.reload_slot(component, 0, first->parameters) || !game.reload_slot(component, 1, second) ||
        !game.place_additive(component, 0, first->additive)) {
        return "ERROR: stock reload";
    }
    std::uintptr_t attached = 0;
    // As with removal, the reply rests on what the component reports afterwards, not on the calls
    // having succeeded.
    return game.slot_additive(component, 0, attached) && attached != 0 ? "OK equipped" : "ERROR: stock attachment";
}

// Whole numbers within this bound convert to float exactly, since float holds every integer up to
// 16,777,216.
constexpr std::int64_t kMaxTestCoordinate = 10'000'000;
constexpr float kLaboratoryWoundFactor = 0.75f;
constexpr std::int64_t kMaxClockOffset = 300;

std::string health_text(float health) { return "health=" + combat_health_text(health); }

// Returns its argument unchanged, so it can wrap the argument read. It throws unless the path name
// contains the expected class text and the object is an animal.
std::uintptr_t mamba(SessionCombat& combat, std::uintptr_t animal) {
    if (combat.game.path_name(animal).find("Mamba_Character") == std::string::npos || !combat.game.is_animal(animal)) {
        fail("ERROR: loaded mamba required");
    }
    return animal;
}

// Dispatches on the operation number. Operations 0 and 4 to 7 are settled first; 1, 2 and 3 then
// share a member ID that must resolve to a character. A 7 from a session that is not host passes
// its own branch and is treated like an unknown number.
std::string test_combat_body(LuaArguments& args) {
    game_thread_image();
    const std::int64_t operation = args.integer();
    AdapterSession& session = laboratory_session("ERROR: Combat laboratory required");
    SessionCombat combat(session);
    const bool host = host_role(session);
    const std::uintptr_t local = session.presentation.local_character;
    if (operation == 0) {
        // A braced list is evaluated from left to right, so the three arguments are taken in
        // order. Passing the same calls as function arguments would not guarantee that.
        const std::int64_t coordinates[3] = {args.integer(), args.integer(), args.integer()};
        float location[3] = {};
        for (std::size_t i = 0; i < 3; ++i) {
            if (coordinates[i] < -kMaxTestCoordinate || coordinates[i] > kMaxTestCoordinate) return "ERROR: test position";
            location[i] = static_cast<float>(coordinates[i]);
        }
        // The current pose is read only for its rotation, so the character keeps its facing when
        // it is moved.
        ActorPose pose;
        bool placed = false;
        if (!read_actor_pose(session.game, local, pose) ||
            !call_if_known<layout::signatures::Placement>(session.start.image, F::placement, placed, local,
                                                          static_cast<const float*>(location),
                                                          static_cast<const float*>(pose.rotation.data())) ||
            !placed) {
            return "ERROR: laboratory teleport";
        }
        return "OK teleport queued";
    }
    // Operation 4 reads the animal's health, 5 kills it and 6 wounds it.
    if (operation >= 4 && operation <= 6) {
        const std::uintptr_t animal = mamba(combat, args.object_address());
        std::uintptr_t services = 0;
        std::uint8_t dead = 0;
        // Asked before the health service, and for operation 4 only. If either read fails, the
        // code goes on and reports health instead.
        if (operation == 4 && read_field(animal, layout::offsets::kCharacterServices, services) &&
            read_field(services, layout::offsets::kServiceContainerDead, dead) && dead == 1) {
            return "dead";
        }
        const std::uintptr_t health_service = combat.game.service(animal, layout::kHealthServiceClass);
        float health = 0;
        if (health_service == 0 || !combat.game.read_health(health_service, health)) {
            fail("ERROR: animal health service");
        }
        if (operation == 4) return health_text(health);
        // Written as a negation so that a health that is not a number is refused along with zero
        // and below.
        if (!host || !(health > 0)) fail("ERROR: living host animal required");
        // The result is ignored on purpose of the flow here: if the read fails, the event simply
        // goes out with target 0.
        std::uint32_t member = 0;
        read_current_member(session.start.clan, member);
        exchange::CombatEvent event;
        event.target = member;
        event.animal = combat.game.path_name(animal);
        // Stays 0 for operation 5, which makes it the killing value.
        float updated = 0;
        // Operation 5 publishes its event before the health drops to 0. Operation 6 publishes only
        // after the new health was accepted, because its event carries that value.
        if (operation == 5) {
            event.phase = 1;
            event.outcome = 6;
            publish_combat_event(combat.scope, animal, event);
        } else {
            // A health of 80 becomes 60.
            updated = kLaboratoryWoundFactor * health;
        }
        if (!combat.game.set_health(health_service, updated)) fail("ERROR: native animal health update");
        if (operation == 6) {
            event.phase = 4;
            event.health = updated;
            publish_combat_event(combat.scope, animal, event);
        }
        return health_text(updated);
    }
    if (operation == 7 && host) {
        const std::int64_t offset = args.integer();
        GameTimeCycle time_cycle(session.game);
        const std::uintptr_t cycle = time_cycle.resolve_time_cycle(session.start.clan);
        std::uint64_t value = 0;
        std::uint8_t valid = 0;
        // The offset is checked before the clock is written, and negative values are refused, so
        // the conversion to unsigned keeps its value. A clock of 1000 with offset 300 is set to
        // 1300.
        if (offset < 0 || offset > kMaxClockOffset || cycle == 0 || !time_cycle.read_clock(cycle, value, valid) ||
            !time_cycle.set_clock(cycle, static_cast<std::uint32_t>(value + static_cast<std::uint64_t>(offset)))) {
            fail("ERROR: laboratory clock offset");
        }
        // The clock is read again so that the reply shows what the game holds, not the sum
        // computed here.
        std::uint64_t now_value = 0;
        time_cycle.read_clock(cycle, now_value, valid);
        return "clock=" + std::to_string(now_value);
    }
    const std::uint32_t member = args.member_id();
    const std::uintptr_t character = combat.game.member_character(member);
    if (character == 0) fail("ERROR: alive clan member required");
    if (operation == 1) {
        const std::uintptr_t animal = args.object_address();
        const std::int64_t flag = args.integer();
        // In Unreal path names this part marks an object that lives in a loaded level, which class
        // default objects do not.
        if (combat.game.path_name(animal).find(":PersistentLevel.") == std::string::npos) {
            fail("ERROR: loaded animal required");
        }
        const std::uintptr_t service = combat.game.service(animal, layout::kCombatServiceClass);
        if (service == 0) fail("ERROR: animal combat service required");
        std::uint8_t answer = 0;
        // Success means only that the call completed; the game's answer is not part of the reply,
        // which therefore says requested. Any nonzero flag is passed as 1.
        if (!platform::guarded_call(
                game_function_as<layout::signatures::CombatStart>(session.start.image, F::combat_suppressible), answer,
                service, character, static_cast<std::uint8_t>(flag != 0))) {
            return "ERROR: laboratory combat";
        }
        return "OK attack requested";
    }
    if (operation == 2) {
        const std::uintptr_t health_service = combat.game.service(character, layout::kHealthServiceClass);
        float health = 0;
        if (health_service == 0 || !combat.game.read_health(health_service, health)) fail("ERROR: health service");
        // Checked before the record is read, so a build without this offset gives a refusal and
        // not a misleading wound value.
        if (!field_offset_known(layout::StandInField::wound_record)) {
            fail("ERROR: wound record offset not known for this build");
        }
        const std::uintptr_t wounds = combat.game.service(character, layout::kWoundsServiceClass);
        std::uintptr_t record = 0;
        std::uint8_t kind = 0;
        // Stays 0 when there is no wounds service, no current record or a kind other than 1 and 2.
        int wound = 0;
        if (wounds != 0 && read_field(wounds, layout::offsets::kWoundsCurrentRecord, record) && record != 0 &&
            read_field(record, layout::offsets::kWoundRecordKind, kind) && (kind == 1 || kind == 2)) {
            wound = kind;
        }
        return health_text(health) + " wound=" + std::to_string(wound);
    }
    if (operation == 3 && host) {
        const std::uintptr_t animal = args.object_address();
        const std::uintptr_t service = combat.game.service(animal, layout::kCombatServiceClass);
        // resolve is given the address of the field inside the service, not the value stored
        // there.
        const std::uintptr_t defender = service != 0 ? combat.game.resolve(service + layout::offsets::kCombatDefender) : 0;
        const std::uintptr_t attacker = service != 0 ? combat.game.resolve(service + layout::offsets::kCombatAttacker) : 0;
        // The encounter must be exactly the one named: this member defends and this animal
        // attacks. The last comparison also rules out naming the member's own character as the
        // animal.
        if (service == 0 || defender != character || attacker != animal || attacker == defender) {
            fail("ERROR: current warthog encounter required");
        }
        if (!call_if_known<layout::signatures::LethalOutcome>(session.start.image, F::lethal_outcome, service)) {
            return "ERROR: laboratory lethal outcome";
        }
        return "OK native lethal outcome queued";
    }
    // Reached by unknown numbers and by operations 3 and 7 when the session is not host.
    return "ERROR: laboratory combat command";
}

}  // namespace
}  // namespace tirramund::native

// The bodies sit in an unnamed namespace and are visible in this file alone, so their export lines
// have to stay here, below them.
TIRRAMUND_LUA_EXPORT(tirramund_test_equipment, tirramund::native::test_equipment_body)
TIRRAMUND_LUA_EXPORT(tirramund_test_combat, tirramund::native::test_combat_body)
TIRRAMUND_LUA_EXPORT(tirramund_test_carry, tirramund::native::test_carry_body)
TIRRAMUND_LUA_EXPORT(tirramund_test_recruitment, tirramund::native::test_recruitment_body)
TIRRAMUND_LUA_EXPORT(tirramund_test_axis, tirramund::native::test_axis_body)
TIRRAMUND_LUA_EXPORT(tirramund_test_modifier, tirramund::native::test_modifier_body)
