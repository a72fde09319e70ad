// Equipment replication's rules over a scripted game: publication and item-consumed detection,
// application with its named steps, adoption and waiting for release, carried children, retirement.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "native/equipment/carried_children.hpp"
#include "native/equipment/equipment_apply.hpp"
#include "native/equipment/equipment_capture.hpp"
#include "native/equipment/equipment_publication.hpp"
#include "native/equipment/item_retirement.hpp"

namespace {

namespace native = tirramund::native;
using tirramund::exchange::EquipmentSlot;
using tirramund::exchange::EquipmentState;
using tirramund::exchange::PresentationEvent;
using tirramund::exchange::PresentationKind;

// Times in these tests are multiples of this, so they can be written in milliseconds: 50 * kMs is
// passed on as 50,000,000.
constexpr std::int64_t kMs = 1'000'000;

// A destroyed item keeps its entry with live set to false, so a test can still inspect it.
// resolve_key, item_definition_name and world_actors treat such an entry as absent, while
// world_object_key and path_name still answer for it.
struct Item {
    std::string definition;
    std::string key;
    std::string path;
    float fraction = 0.5f;
    bool live = true;
};

// A slot holds an item's handle or, at kFrontSocket and kBackSocket, a carried child's character
// handle; zero means empty.
struct Component {
    std::array<std::uintptr_t, 5> slots{};
    std::array<std::uintptr_t, 3> additives{};
};

// A world of items, characters with equipment components, and clan children, with every game call
// recorded by name.
struct ScriptedGame : native::EquipmentGame {
    // Entries are marked dead but never erased, so the size of this map counts every item ever
    // created. The restatement test relies on that to show that nothing new was made.
    std::map<std::uintptr_t, Item> items;
    std::map<std::uintptr_t, Component> components;   // by character
    std::map<std::uintptr_t, std::uint32_t> members;  // character -> member ID
    // The transparent comparator lets resolve_key search with a string_view without building a
    // string first.
    std::map<std::string, std::uintptr_t, std::less<>> bound;
    std::map<std::uintptr_t, std::string> names;  // definitions and additives
    std::vector<native::ClanChild> children;
    std::map<std::uintptr_t, native::CarryRecord> carry;  // by process
    // Matched against the full text given to fails(), slot number included: "reload 1" makes slot
    // 1 fail and leaves slot 2 working.
    std::set<std::string> failing;                        // calls that fault
    std::vector<std::string> calls;
    // Items, characters and definitions draw from this one counter, so a handle never means two
    // things, and zero stays free to mean "none".
    std::uintptr_t next_object = 0x9000;

    // The key is stored on the item only. resolve_key will not find it until bind_key has been
    // called, so a test chooses which of the two lookups can succeed.
    std::uintptr_t add_item(const std::string& definition, const std::string& key) {
        const std::uintptr_t item = next_object++;
        items[item] = Item{definition, key, "/Game/Level.Level:PersistentLevel." + definition + "_" + key};
        return item;
    }
    std::uintptr_t add_character(std::uint32_t member) {
        const std::uintptr_t character = next_object++;
        components[character];
        members[character] = member;
        return character;
    }
    Component& of(std::uintptr_t character) { return components.at(character); }
    // The call is recorded before the failure is decided, so calls also lists attempts that were
    // made to fail.
    bool fails(const std::string& call) {
        calls.push_back(call);
        return failing.contains(call);
    }
    // The character's own handle doubles as its component handle, which is why of() and
    // component() accept either one.
    static std::uintptr_t component_key(std::uintptr_t character) { return character; }
    Component* component(std::uintptr_t c) {
        const auto found = components.find(c);
        return found == components.end() ? nullptr : &found->second;
    }

    std::string world_object_key(std::uintptr_t object) override {
        const auto found = items.find(object);
        return found == items.end() ? std::string{} : found->second.key;
    }
    // A key resolves only while it is bound and its item is live. Destroying an item therefore
    // makes its key yield 0 even though the binding remains.
    std::uintptr_t resolve_key(std::string_view key) override {
        const auto found = bound.find(key);
        if (found == bound.end()) return 0;
        const auto item = items.find(found->second);
        return item != items.end() && item->second.live ? found->second : 0;
    }
    // Binding a key again replaces the earlier object. That object keeps the key text on itself,
    // so it is still visible through world_object_key.
    void bind_key(const std::string& key, std::uintptr_t object) override {
        bound[key] = object;
        if (auto found = items.find(object); found != items.end()) found->second.key = key;
    }
    std::string item_definition_name(std::uintptr_t actor) override {
        const auto found = items.find(actor);
        return found == items.end() || !found->second.live ? std::string{} : found->second.definition;
    }
    std::string object_name(std::uintptr_t object) override {
        const auto found = names.find(object);
        return found == names.end() ? std::string{} : found->second;
    }
    std::optional<std::string> path_name(std::uintptr_t object) override { return items.at(object).path; }
    bool equipment_component(std::uintptr_t character, std::uintptr_t& out) override {
        if (component(character) == nullptr) return false;
        out = component_key(character);
        return true;
    }
    bool item_in_slot(std::uintptr_t c, int slot, std::uintptr_t& item) override {
        if (fails("item_in_slot")) return false;
        item = of(c).slots[static_cast<std::size_t>(slot)];
        return true;
    }
    bool item_data(std::uintptr_t item, native::ItemData& data) override {
        const Item& it = items.at(item);
        data.definition = definition_object(it.definition);
        data.fraction = it.fraction;
        return true;
    }
    // Searching by name first gives one handle per definition name, so two Coconut items report
    // the same definition object.
    std::uintptr_t definition_object(const std::string& name) {
        for (const auto& [object, n] : names) {
            if (n == name) return object;
        }
        const std::uintptr_t object = next_object++;
        names[object] = name;
        return object;
    }
    bool slot_additive(std::uintptr_t c, int slot, std::uintptr_t& additive) override {
        additive = of(c).additives[static_cast<std::size_t>(slot)];
        return true;
    }
    bool actor_location(std::uintptr_t, native::Vec3f& location) override {
        location = {1, 2, 3};
        return true;
    }
    bool member_id(std::uintptr_t actor, std::uint32_t& member) override {
        const auto found = members.find(actor);
        if (found == members.end()) return false;
        member = found->second;
        return true;
    }
    // Any name is found, whatever the role, because a missing definition object is created on
    // demand. A failed lookup has to be forced through failing.
    std::uintptr_t find_item_object(std::string_view name, native::ItemObjectRole) override {
        if (fails("find_item_object")) return 0;
        return definition_object(std::string(name));
    }
    std::vector<std::uintptr_t> world_actors() override {
        std::vector<std::uintptr_t> actors;
        for (const auto& [object, item] : items) {
            if (item.live) actors.push_back(object);
        }
        return actors;
    }
    // Children are included, since they are added through add_character like everyone else.
    std::vector<std::uintptr_t> clan_characters() override {
        std::vector<std::uintptr_t> characters;
        for (const auto& [character, component] : components) characters.push_back(character);
        return characters;
    }
    // The definition's handle is passed back as the additive itself, so object_name on the
    // additive slot later yields the definition's name.
    bool derive_additive(std::uintptr_t, std::uintptr_t additive_definition, std::uintptr_t& additive) override {
        if (fails("derive_additive")) return false;
        additive = additive_definition;
        return true;
    }
    // The flag becomes part of the recorded name, so "unequip 0" and "unequip 0 flag" are
    // different calls to both calls and failing. The item leaves the slot but stays live in the
    // world.
    bool unequip(std::uintptr_t c, int slot, bool flag) override {
        if (fails("unequip " + std::to_string(slot) + (flag ? " flag" : ""))) return false;
        of(c).slots[static_cast<std::size_t>(slot)] = 0;
        return true;
    }
    // The new item starts with an empty key and the default fraction of 0.5. The wanted key and
    // fraction arrive only if the caller goes on to bind_key and apply_item_data.
    bool reload_slot(std::uintptr_t c, int slot, const native::SpawnParameters& parameters) override {
        if (fails("reload " + std::to_string(slot))) return false;
        const std::uintptr_t item = add_item(names.at(parameters.definition), "");
        of(c).slots[static_cast<std::size_t>(slot)] = item;
        return true;
    }
    // The item is first cleared from any other slot of the same component, so a swap of hands
    // leaves no duplicate. Other characters' slots are not touched.
    bool equip(std::uintptr_t c, std::uintptr_t item, int slot) override {
        if (fails("equip " + std::to_string(slot))) return false;
        for (auto& held : of(c).slots) {
            if (held == item) held = 0;
        }
        of(c).slots[static_cast<std::size_t>(slot)] = item;
        return true;
    }
    bool apply_item_data(std::uintptr_t item, const native::SpawnParameters& parameters) override {
        if (fails("apply_item_data")) return false;
        items.at(item).fraction = parameters.fraction;
        return true;
    }
    bool place_additive(std::uintptr_t c, int slot, std::uintptr_t additive) override {
        if (fails("place_additive")) return false;
        of(c).additives[static_cast<std::size_t>(slot)] = additive;
        return true;
    }
    std::vector<native::ClanChild> clan_children() override { return children; }
    // A process not seen before gets a default record through operator[], so asking about a child
    // nobody carries also succeeds.
    bool carry_record(std::uintptr_t process, native::CarryRecord& record) override {
        record = carry[process];
        return true;
    }
    // The reference points into children, so it must not be kept across a later add_child, which
    // may reallocate the vector.
    const native::ClanChild& child_of(std::uintptr_t character) {
        for (const auto& child : children) {
            if (child.character == character) return child;
        }
        throw std::logic_error("no such child");
    }
    std::uintptr_t character_of(std::uint32_t member) {
        for (const auto& [character, id] : members) {
            if (id == member) return character;
        }
        return 0;
    }
    // Both sides of the relation are undone: the carrier's slot is emptied and the child's record
    // is reset. A carrier of 0 means there is no slot to clear.
    bool drop_child(std::uintptr_t child_character) override {
        if (fails("drop")) return false;
        const native::ClanChild& child = child_of(child_character);
        native::CarryRecord& record = carry[child.process];
        if (record.carrier != 0) of(character_of(record.carrier)).slots[record.socket] = 0;
        record = {};
        return true;
    }
    // The caller cannot choose the socket: the front is taken when free, otherwise the back. A
    // child wanted on the back of an empty-handed carrier lands in front and needs
    // move_child_socket afterwards. The previous carrier's slot is not cleared here; drop_child
    // does that.
    bool submit_carry(std::uintptr_t carrier, std::uintptr_t child_character) override {
        if (fails("carry")) return false;
        const native::ClanChild& child = child_of(child_character);
        Component& c = of(carrier);
        const int socket = c.slots[native::kFrontSocket] == 0 ? native::kFrontSocket : native::kBackSocket;
        c.slots[static_cast<std::size_t>(socket)] = child_character;
        carry[child.process] = {members.at(carrier), static_cast<std::uint8_t>(socket)};
        return true;
    }
    bool move_child_socket(std::uintptr_t c, const native::ClanChild& child, int from, int to) override {
        if (fails("move")) return false;
        of(c).slots[static_cast<std::size_t>(from)] = 0;
        of(c).slots[static_cast<std::size_t>(to)] = child.character;
        carry[child.process].socket = static_cast<std::uint8_t>(to);
        return true;
    }
    // Slots that refer to the actor are left alone, so whoever destroys a held item has to empty
    // the slot separately.
    bool destroy_item_actor(std::uintptr_t actor) override {
        if (fails("destroy")) return false;
        items.at(actor).live = false;
        return true;
    }
};

// The path lacks the key suffix that add_item appends: "PersistentLevel.Coconut" here against
// "PersistentLevel.Coconut_p1" there. A slot from this helper can thus match a scripted item by
// key or definition, but not by path. The fraction equals Item's default.
EquipmentSlot slot_of(const std::string& definition, const std::string& key) {
    EquipmentSlot slot;
    slot.item_definition = definition;
    slot.item_key = key;
    slot.item_path = "/Game/Level.Level:PersistentLevel." + definition;
    slot.item_fraction = 0.5f;
    return slot;
}

// Slots that are not listed stay default-constructed, which stands for empty hands.
EquipmentState holding(std::initializer_list<std::pair<int, EquipmentSlot>> slots) {
    EquipmentState state;
    for (const auto& [index, slot] : slots) state.slots[static_cast<std::size_t>(index)] = slot;
    return state;
}

// ---- publication ----

TEST(EquipmentPublication, UnchangedSnapshotEveryTwoSecondsAndChangesAtOnce) {
    native::EquipmentReplication state;
    const auto live = [](std::string_view) { return true; };
    EquipmentState held = holding({{0, slot_of("Coconut", "p1")}});
    std::vector<std::int64_t> sent;
    for (std::int64_t t = 0; t < 10'000 * kMs; t += 50 * kMs) {
        // The location differs on every one of the 200 steps, so if it counted as a change the
        // list below would hold 200 entries instead of five.
        held.slots[0].holder_location[0] = static_cast<float>(t / kMs);  // walking does not count
        if (native::plan_publication(state, 7, held, t, live).send_snapshot) sent.push_back(t / kMs);
    }
    // The first call sends at once, and each later snapshot follows when 2000 ms have passed since
    // the last one. The loop ends at 9950, so 8000 is the last.
    EXPECT_EQ(sent, (std::vector<std::int64_t>{0, 2000, 4000, 6000, 8000}));

    const EquipmentState swapped = holding({{1, slot_of("Coconut", "p1")}});
    EXPECT_TRUE(native::plan_publication(state, 7, swapped, 10'000 * kMs, live).send_snapshot);
    // The swapped state has just been sent, so 50 ms later it is unchanged again and its own two
    // seconds have only begun.
    EXPECT_FALSE(native::plan_publication(state, 7, swapped, 10'050 * kMs, live).send_snapshot);
}

// Both times count from the first capture at 0, while the item leaves the hands at 50 ms, the
// first step of the loop.
struct ReleaseCase {
    const char* name;
    std::int64_t vanish_ms;  // when the item stops resolving (-1: never)
    std::int64_t pickup_ms;  // when it is back in the hands (-1: never)
    int consumed;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
    // instead of its raw bytes.
    friend void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.name; }
};

class ItemConsumed : public testing::TestWithParam<ReleaseCase> {};

TEST_P(ItemConsumed, OnlyAnItemGoneWithinFiveSecondsOfLeavingTheHands) {
    const ReleaseCase& c = GetParam();
    native::EquipmentReplication state;
    const EquipmentState held = holding({{0, slot_of("Coconut", "p1")}});
    // This first capture puts the item on record as held. Without it, the empty hands at 50 ms
    // would have nothing to be compared with.
    native::plan_publication(state, 7, held, 0, [](std::string_view) { return true; });
    int consumed = 0;
    // The release at 50 ms gives a window up to about 5050 ms, and running on to 7000 lets it
    // lapse. Vanishing at 1000 counts as consumed; vanishing at 5200 is 5150 ms after the release
    // and does not. An item picked up at 2000 is back in the hands when it vanishes at 4000, so it
    // does not count either.
    for (std::int64_t t = 50; t <= 7000; t += 50) {
        const bool back = c.pickup_ms >= 0 && t >= c.pickup_ms;
        const auto resolves = [&](std::string_view) { return c.vanish_ms < 0 || t < c.vanish_ms; };
        const auto plan = native::plan_publication(state, 7, back ? held : EquipmentState{}, t * kMs, resolves);
        for (const EquipmentSlot& slot : plan.consumed) {
            EXPECT_EQ(slot.item_key, "p1");
            ++consumed;
        }
    }
    EXPECT_EQ(consumed, c.consumed);
    // However a case ends, by consumption, lapse or pickup, its entry must be gone, or it could be
    // reported later.
    EXPECT_TRUE(state.pending_releases.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemConsumed,
                         testing::Values(ReleaseCase{"stays_on_the_ground", -1, -1, 0},
                                         ReleaseCase{"eaten", 1000, -1, 1},
                                         ReleaseCase{"gone_after_the_window", 5200, -1, 0},
                                         ReleaseCase{"picked_up_again", 4000, 2000, 0}));

TEST(EquipmentPublication, RetiredOrOtherMembersItemsAreNotPending) {
    native::EquipmentReplication state;
    const auto gone = [](std::string_view) { return false; };
    native::plan_publication(state, 7, holding({{0, slot_of("Coconut", "p1")}, {1, slot_of("Basalt", "p2")}}), 0, gone);
    // Both items leave the hands in the next call and neither resolves, so the retired key is the
    // only thing that sets p1 apart from p2.
    state.retired_keys["p1"] = slot_of("Coconut", "p1");
    auto plan = native::plan_publication(state, 7, EquipmentState{}, 50 * kMs, gone);
    ASSERT_EQ(plan.consumed.size(), 1u);
    EXPECT_EQ(plan.consumed[0].item_key, "p2");
    // A new member's first capture compares with nothing.
    native::plan_publication(state, 7, holding({{0, slot_of("Coconut", "p3")}}), 100 * kMs, gone);
    // The state last saw member 7 holding p3. Compared with that, member 8's empty hands would
    // look like a release of an item that no longer resolves.
    plan = native::plan_publication(state, 8, EquipmentState{}, 150 * kMs, gone);
    EXPECT_TRUE(plan.consumed.empty());
}

// ---- capture ----

TEST(EquipmentCapture, SlotsTextsAndAnOverlongPath) {
    ScriptedGame game;
    const std::uintptr_t me = game.add_character(7);
    const std::uintptr_t coconut = game.add_item("Coconut", "p1");
    game.of(me).slots[1] = coconut;
    EquipmentState state;
    ASSERT_TRUE(native::capture_equipment(game, me, state));
    EXPECT_EQ(state.slots[1].item_definition, "Coconut");
    EXPECT_EQ(state.slots[1].holder_location, (native::Vec3f{1, 2, 3}));
    // Each of the three slots gives definition, key and fraction, joined by colons; an empty slot
    // leaves both texts blank and prints 0.
    EXPECT_EQ(native::hands_text(game, me), "::0|Coconut:p1:0.5|::0");
    EXPECT_EQ(native::carrying_text(game, me), "0,0");

    // A path of 1024 characters is the longest accepted. One more makes the whole capture fail
    // rather than being cut short.
    game.items[coconut].path = std::string(1025, 'a');
    EXPECT_FALSE(native::capture_equipment(game, me, state));
    EXPECT_EQ(native::hands_text(game, me), "capture_error");
    game.items[coconut].path = std::string(1024, 'a');
    EXPECT_TRUE(native::capture_equipment(game, me, state));
}

// ---- application ----

struct ApplyFixture : testing::Test {
    // Must stay declared before puppet, whose initializer already calls into the game.
    ScriptedGame game;
    std::uintptr_t puppet = game.add_character(9);
    std::string detail;

    bool apply(const EquipmentState& wanted, bool adoption = false) {
        return native::apply_equipment(game, {puppet, 9, adoption}, wanted, detail);
    }
};

TEST_F(ApplyFixture, CreatesAnItemTheWorldLacksAndRestatesIt) {
    EquipmentSlot slot = slot_of("Coconut", "n7-1-ab");
    // Differs from the 0.5 a reloaded item starts with, so the check below proves that the item
    // data was applied after creation.
    slot.item_fraction = 0.25f;
    ASSERT_TRUE(apply(holding({{2, slot}}))) << detail;
    EXPECT_EQ(detail, "");
    const std::uintptr_t created = game.of(puppet).slots[2];
    ASSERT_NE(created, 0u);
    EXPECT_EQ(game.resolve_key("n7-1-ab"), created);
    EXPECT_EQ(game.items[created].fraction, 0.25f);
    // The same snapshot again finds the item by its key and creates nothing.
    const std::size_t count = game.items.size();
    ASSERT_TRUE(apply(holding({{2, slot}})));
    EXPECT_EQ(game.items.size(), count);
}

TEST_F(ApplyFixture, FindsTheKeyedItemInTheWorldAndSwapsHands) {
    // The key is on the item but not bound, so resolve_key cannot find it; the match has to come
    // from the key the object itself reports.
    const std::uintptr_t stick = game.add_item("ThinStick", "pa");
    game.of(puppet).slots[0] = stick;
    ASSERT_TRUE(apply(holding({{1, slot_of("ThinStick", "pa")}}))) << detail;
    EXPECT_EQ(game.of(puppet).slots[0], 0u);
    EXPECT_EQ(game.of(puppet).slots[1], stick);
}

TEST_F(ApplyFixture, AdoptsAHeldItemOnlyForTheFirstSnapshot) {
    const std::uintptr_t held = game.add_item("Coconut", "p-local");
    game.of(puppet).slots[0] = held;
    const EquipmentState wanted = holding({{0, slot_of("Coconut", "pr")}});
    ASSERT_TRUE(apply(wanted, false));
    EXPECT_NE(game.of(puppet).slots[0], held) << "a later snapshot creates the item";

    // The original item goes back into the hand for the second half. The fresh key pr2 matches no
    // existing item, including the one just created for pr, so only adoption can keep this item in
    // place.
    game.of(puppet).slots[0] = held;
    game.bound.clear();
    ASSERT_TRUE(apply(holding({{0, slot_of("Coconut", "pr2")}}), true));
    EXPECT_EQ(game.of(puppet).slots[0], held);
    EXPECT_EQ(game.resolve_key("pr2"), held);
}

TEST_F(ApplyFixture, WaitsWhileAnotherCharacterHoldsTheItem) {
    const std::uintptr_t other = game.add_character(3);
    const std::uintptr_t stone = game.add_item("Basalt", "ps");
    game.bind_key("ps", stone);
    game.of(other).slots[0] = stone;
    const std::uintptr_t stick = game.add_item("ThinStick", "pt");
    game.of(puppet).slots[0] = stick;
    // The conflict is found before any slot changes, so a refused snapshot can simply be applied
    // again once the other character lets go.
    EXPECT_FALSE(apply(holding({{0, slot_of("Basalt", "ps")}})));
    EXPECT_EQ(detail, "equipment_waiting_release");
    EXPECT_EQ(game.of(puppet).slots[0], stick) << "nothing was unequipped";

    game.of(other).slots[0] = 0;
    ASSERT_TRUE(apply(holding({{0, slot_of("Basalt", "ps")}}))) << detail;
    EXPECT_EQ(game.of(puppet).slots[0], stone);
}

TEST_F(ApplyFixture, UnequipFlagWhenTheHeldKeyComesBackWithAnotherDefinition) {
    // The held item and the wanted slot share the key pk but differ in definition, so the old item
    // cannot serve and is removed with the flag set.
    const std::uintptr_t stick = game.add_item("ThinStick", "pk");
    game.of(puppet).slots[0] = stick;
    ASSERT_TRUE(apply(holding({{0, slot_of("SharpStick", "pk")}})));
    EXPECT_NE(std::find(game.calls.begin(), game.calls.end(), "unequip 0 flag"), game.calls.end());
}

// The first text is the game call to fail, the second the detail apply_equipment must leave. A
// trailing number in the detail is the slot index.
struct StepCase {
    const char* failing;
    const char* detail;
    friend void PrintTo(const StepCase& c, std::ostream* out) { *out << c.detail; }
};

// ApplyFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ApplySteps : public ApplyFixture, public testing::WithParamInterface<StepCase> {};

TEST_P(ApplySteps, AFailureLeavesTheStepsName) {
    game.failing.insert(GetParam().failing);
    EquipmentSlot slot = slot_of("Coconut", "pq");
    // Without an additive the derive and place steps would have no work, and their two cases could
    // not fail.
    slot.additive_definition = "CoconutHusk";
    EXPECT_FALSE(apply(holding({{1, slot}})));
    EXPECT_EQ(detail, GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplySteps,
                         testing::Values(StepCase{"find_item_object", "item_definition"},
                                         StepCase{"derive_additive", "additive_definition_1"},
                                         StepCase{"reload 1", "reload_slot_1"},
                                         StepCase{"apply_item_data", "item_state_1"},
                                         StepCase{"place_additive", "additive_1"},
                                         StepCase{"item_in_slot", "resolve_slot_0"}));

TEST_F(ApplyFixture, AdditiveIsPutInPlaceAndRemoved) {
    EquipmentSlot slot = slot_of("Coconut", "pq");
    slot.additive_definition = "CoconutHusk";
    ASSERT_TRUE(apply(holding({{1, slot}}))) << detail;
    EXPECT_EQ(game.object_name(game.of(puppet).additives[1]), "CoconutHusk");
    // The item is found again by its key, so this second application changes only the additive,
    // which must go back to zero.
    slot.additive_definition.clear();
    ASSERT_TRUE(apply(holding({{1, slot}}))) << detail;
    EXPECT_EQ(game.of(puppet).additives[1], 0u);
}

// ---- carried children ----

struct ChildrenFixture : ApplyFixture {
    // Initializers run in declaration order after the base class's, so the game and puppet already
    // exist when mother and the children are added.
    std::uintptr_t mother = game.add_character(3);
    native::ClanChild baby = add_child(20, 0x500);
    native::ClanChild toddler = add_child(21, 0x501);

    native::ClanChild add_child(std::uint32_t member, std::uintptr_t process) {
        const native::ClanChild child{member, process, game.add_character(member), 1};
        game.children.push_back(child);
        return child;
    }
    // Sets the carrier's slot and the child's record together, as submit_carry does; drop_child
    // finds the slot to clear through the record.
    void carried_by(std::uintptr_t carrier, const native::ClanChild& child, int socket) {
        game.of(carrier).slots[static_cast<std::size_t>(socket)] = child.character;
        game.carry[child.process] = {game.members.at(carrier), static_cast<std::uint8_t>(socket)};
    }
};

TEST_F(ChildrenFixture, TakesAChildFromItsCarrierIntoTheWantedSocket) {
    carried_by(mother, baby, native::kFrontSocket);
    EquipmentState wanted;
    wanted.child_on_back = 20;
    // The child must leave the mother first. It then lands in the puppet's front socket, which is
    // free, and is moved to the back. The text "20,0" lists the back before the front.
    ASSERT_TRUE(apply(wanted)) << detail;
    EXPECT_EQ(game.of(puppet).slots[native::kBackSocket], baby.character);
    EXPECT_EQ(game.of(mother).slots[native::kFrontSocket], 0u);
    EXPECT_EQ(native::carrying_text(game, puppet), "20,0");
}

TEST_F(ChildrenFixture, DropsChildrenTheEventNoLongerNames) {
    carried_by(puppet, baby, native::kBackSocket);
    carried_by(puppet, toddler, native::kFrontSocket);
    EquipmentState wanted;
    wanted.child_in_front = 21;
    ASSERT_TRUE(apply(wanted)) << detail;
    EXPECT_EQ(native::carrying_text(game, puppet), "0,21");
}

TEST_F(ChildrenFixture, AnUnknownOrGrownChildFailsAtTheLastStep) {
    EquipmentState wanted;
    // Member 3 is a clan character but has no entry in children, so she cannot be carried.
    wanted.child_on_back = 3;  // the mother: no child
    EXPECT_FALSE(apply(wanted));
    EXPECT_EQ(detail, "carried_children");
}

// ---- retirement ----

TEST(ItemRetirement, DestroysRetiredKeysOnlyAndSweepsEveryTwoSeconds) {
    ScriptedGame game;
    const std::uintptr_t me = game.add_character(7);
    const std::uintptr_t eaten = game.add_item("Coconut", "p1");
    const std::uintptr_t other = game.add_item("Coconut", "p2");
    game.bind_key("p1", eaten);
    game.bind_key("p2", other);
    game.of(me).slots[0] = eaten;
    native::EquipmentReplication state;

    PresentationEvent event;
    event.kind = PresentationKind::item_consumed;
    event.equipment.slots[0] = slot_of("Coconut", "p1");
    int confirmed = 0;
    // The same event arrives three times, twice in one batch and once more after it. Only the
    // first is confirmed, and one retired key is stored.
    native::take_retired_items(state, {event, event}, [&](const PresentationEvent&) { ++confirmed; });
    native::take_retired_items(state, {event}, [&](const PresentationEvent&) { ++confirmed; });
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(state.retired_keys.size(), 1u);

    auto result = native::retirement_sweep(state, game, {me}, 100 * kMs);
    EXPECT_EQ(result.destroyed, 1u);
    EXPECT_FALSE(game.items[eaten].live);
    EXPECT_TRUE(game.items[other].live);
    // The scripted destroy leaves slots untouched, so an empty slot shows that the sweep took the
    // item out of the hand itself.
    EXPECT_EQ(game.of(me).slots[0], 0u);

    // An actor that turns up later with the retired key goes in the next sweep, not before.
    const std::uintptr_t again = game.add_item("Coconut", "p1");
    game.bind_key("p1", again);
    // Only 900 ms have passed since the sweep at 100, so nothing is examined. At 2100 the two
    // seconds are complete, and the key, still retired after its first actor was destroyed,
    // catches the second.
    EXPECT_EQ(native::retirement_sweep(state, game, {me}, 1000 * kMs).destroyed, 0u);
    EXPECT_EQ(native::retirement_sweep(state, game, {me}, 2100 * kMs).destroyed, 1u);

    const std::uintptr_t stubborn = game.add_item("Coconut", "p1");
    game.bind_key("p1", stubborn);
    game.failing.insert("destroy");
    // Exactly 2000 ms after the last sweep, so this one runs, and the refused destroy is counted
    // as a failure.
    result = native::retirement_sweep(state, game, {me}, 4100 * kMs);
    EXPECT_EQ(result.failures, 1u);
}

}  // namespace
