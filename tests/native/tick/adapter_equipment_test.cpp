// Equipment in the running adapter against the stand-in's items: what the local player picks up,
// drops and eats is published; received snapshots make a puppet hold, create or carry what they
// name, waiting while another character holds an item; the host's retired items are destroyed.

#include <mutex>
#include <string>
#include <vector>

#include "tests/native/support/adapter_world.hpp"
#include "exchange/presentation_event.hpp"
#include "native/session/presentation_objects.hpp"
#include "sim/equipment/equipment.hpp"

namespace adapter_test {
namespace {

using tirramund::exchange::EquipmentSlot;
using tirramund::exchange::PresentationEvent;
using tirramund::exchange::PresentationKind;

class AdapterEquipmentTest : public AdapterWorld {
protected:
    void SetUp() override {
        AdapterWorld::SetUp();
        frames_until("active");
        ASSERT_EQ(first_line(), "active") << status();
    }
    sim::Equipment& items() { return clan_world().equipment(); }
    // Turns time into frames of 50 ms, so 100 gives two frames and 6000 gives 120. The division
    // drops a remainder, and anything under 50 runs no frame.
    void play_ms(std::int64_t ms) { frames(static_cast<int>(ms / 50), 50); }

    // The events published since the last call.
    std::vector<PresentationEvent> take_sent() {
        // Reading and emptying happen under one lock, so an event queued in the meantime cannot be
        // cleared unread.
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        std::vector<PresentationEvent> events;
        for (const native::QueuedEvent& queued : shared.outgoing_events) {
            if (auto event = tirramund::exchange::decode_presentation_event(queued.record)) events.push_back(*event);
        }
        shared.outgoing_events.clear();
        return events;
    }
    // Keeps the events in the order they were sent.
    static std::vector<PresentationEvent> of_kind(const std::vector<PresentationEvent>& events, PresentationKind kind) {
        std::vector<PresentationEvent> found;
        for (const auto& event : events) {
            if (event.kind == kind) found.push_back(event);
        }
        return found;
    }
    // Sets the list once; an event that has to wait is not handed over again by the tests.
    void receive(std::vector<PresentationEvent> events) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.received_presentation = std::move(events);
    }
    // Retirements have a list of their own, so they do not replace a snapshot still waiting in the
    // other one.
    void retire(std::vector<PresentationEvent> events) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.received_retired_items = std::move(events);
    }
    std::string key_of(std::uintptr_t item) { return native::world_object_key(session(), item); }
    // Path and fraction are the same for whatever item is passed, so between two items of one
    // definition the key alone makes the difference.
    EquipmentSlot slot_for(std::uintptr_t item, const std::string& definition) {
        EquipmentSlot slot;
        slot.item_key = key_of(item);
        slot.item_definition = definition;
        slot.item_path = "/Game/Maps/Island.Island:PersistentLevel.x";
        slot.item_fraction = 0.5f;
        return slot;
    }
    // Starts with all slots empty and no child carried; a test fills in just what the puppet
    // should hold.
    PresentationEvent snapshot(std::uint64_t sequence, std::uint32_t member) {
        PresentationEvent event;
        event.sequence = sequence;
        event.member = member;
        event.kind = PresentationKind::equipment_snapshot;
        return event;
    }
    // The host's confirmation that the item was consumed.
    PresentationEvent consumed(std::uint64_t sequence, std::uintptr_t item, const std::string& definition) {
        PresentationEvent event;
        event.sequence = sequence;
        event.member = kRemote;
        event.kind = PresentationKind::item_consumed;
        // The item goes into slot 0 whichever hand holds it, so the slot says nothing about where
        // the item is to be found.
        event.equipment.slots[0] = slot_for(item, definition);
        return event;
    }
    // The remote player of member 12 is a puppet.
    void make_puppet() {
        // Member 12 gets a pose from player 2, and two frames later the adapter must have leased
        // it as a puppet. Received snapshots in these tests are for that member.
        records({pose(2, 1, kRemote, 600, 0, 100)});
        play_ms(100);
        ASSERT_EQ(leases(), 1u);
    }
};

TEST_F(AdapterEquipmentTest, PickingUpEatingAndDroppingAsTheyArePublished) {
    const std::uintptr_t coconut = items().place_item("Coconut", "Coconut_1", {50, 0, 100});
    // The key is taken while the coconut exists, because the check after eating needs it once the
    // item is gone.
    const std::string coconut_key = key_of(coconut);
    const std::uintptr_t stick = items().place_item("ThinStick", "ThinStick_1", {50, 0, 100});
    // Throws away what was queued before, so that the count below covers the two pick-ups alone.
    take_sent();
    items().pick_up(actor(kPlayed), coconut, 0);
    items().pick_up(actor(kPlayed), stick, 1);
    play_ms(100);
    auto snapshots = of_kind(take_sent(), PresentationKind::equipment_snapshot);
    // Two items picked up between the same two frames must appear in one snapshot, not in two.
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].equipment.slots[0].item_definition, "Coconut");
    EXPECT_EQ(snapshots[0].equipment.slots[0].item_key, key_of(coconut));
    EXPECT_EQ(snapshots[0].equipment.slots[1].item_definition, "ThinStick");
    // The field lists three slots divided by bars, each as definition, key and a flag; an empty
    // slot reads as two colons and 0.
    EXPECT_EQ(field("hands_11"), "Coconut:" + key_of(coconut) + ":1|ThinStick:" + key_of(stick) + ":1|::0");

    items().eat(actor(kPlayed), 0);
    items().drop(actor(kPlayed), 1);
    // Six seconds leave time for the eaten coconut to be reported, and also for the dropped stick
    // to be reported by mistake if leaving a hand were taken for being consumed.
    play_ms(6000);
    const auto sent = take_sent();
    const auto consumed = of_kind(sent, PresentationKind::item_consumed);
    ASSERT_EQ(consumed.size(), 1u) << "the dropped stick still lies in the world";
    EXPECT_EQ(consumed[0].equipment.slots[0].item_key, coconut_key);
    EXPECT_EQ(consumed[0].equipment.slots[0].item_definition, "Coconut");
    EXPECT_EQ(field("presentation_faults"), "0");
}

TEST_F(AdapterEquipmentTest, APuppetHoldsFindsOrCreatesWhatItsSnapshotNames) {
    make_puppet();
    const std::uintptr_t rock = items().place_item("Basalt", "Basalt_7", {900, 0, 100});
    PresentationEvent event = snapshot(10, kRemote);
    // The rock exists in this world, so its key must lead to that very object and not to a new
    // one.
    event.equipment.slots[1] = slot_for(rock, "Basalt");
    EquipmentSlot spawned;
    // No item here has this key, so the puppet can get the coconut only if one is created.
    spawned.item_key = "n2-1700000000000000-abc";
    spawned.item_definition = "Coconut";
    spawned.item_path = "/Game/Maps/Island.Island:PersistentLevel.Coconut_9";
    spawned.item_fraction = 0.25f;
    event.equipment.slots[2] = spawned;
    // Counted before the snapshot arrives, so the checks hold however many coconuts the save
    // already has.
    const std::size_t coconuts = items().count("Coconut");
    receive({event});
    play_ms(100);
    EXPECT_EQ(items().slot_item(actor(kRemote), 1), rock);
    const std::uintptr_t created = items().slot_item(actor(kRemote), 2);
    EXPECT_EQ(items().definition_name(created), "Coconut");
    // The fraction comes from the snapshot, so a created item starts as far used as the one it
    // stands for.
    EXPECT_EQ(items().fraction(created), 0.25f);
    EXPECT_EQ(items().count("Coconut"), coconuts + 1);
    EXPECT_EQ(counters().equipment_updates, 1u);
    EXPECT_EQ(field("presentation_detail"), "");

    // The next snapshot with the same keys finds both and creates nothing.
    event.sequence = 11;
    receive({event});
    play_ms(100);
    // The coconut made for the first snapshot must be found again under the key it was made for;
    // otherwise each snapshot would leave one more behind.
    EXPECT_EQ(items().count("Coconut"), coconuts + 1);
    EXPECT_EQ(counters().equipment_updates, 2u);
}

TEST_F(AdapterEquipmentTest, AnItemInAnotherCharactersHandsWaitsForItsRelease) {
    make_puppet();
    const std::uintptr_t rock = items().place_item("Basalt", "Basalt_8", {50, 0, 100});
    // The local player takes the rock first, so the snapshot asks for an item that is in
    // somebody's hand.
    items().pick_up(actor(kPlayed), rock, 0);
    PresentationEvent event = snapshot(20, kRemote);
    event.equipment.slots[0] = slot_for(rock, "Basalt");
    receive({event});
    play_ms(200);
    EXPECT_EQ(items().slot_item(actor(kRemote), 0), 0u);
    // Waiting shows in the detail field but is not counted as a fault, and the rock stays where it
    // is.
    EXPECT_EQ(field("presentation_detail"), "equipment_waiting_release");
    EXPECT_EQ(counters().presentation_faults, 0u);

    // No event is received again after the drop. The rock reaches the puppet because the adapter
    // has kept the waiting snapshot and tries it once more.
    items().drop(actor(kPlayed), 0);
    play_ms(100);
    EXPECT_EQ(items().slot_item(actor(kRemote), 0), rock);
    EXPECT_EQ(field("hands_12").substr(0, 7), "Basalt:");
}

TEST_F(AdapterEquipmentTest, AnAdditiveTheGameLeftWrongOrMissingFailsThePlacement) {
    make_puppet();
    items().additive_definition("CoconutHusk");
    struct Case {
        const char* what;
        sim::AdditiveAttach attach;
        bool applied;
    };
    const Case cases[] = {
        {"the additive asked for", sim::AdditiveAttach::faithful, true},
        {"no additive", sim::AdditiveAttach::leaves_none, false},
        {"another additive", sim::AdditiveAttach::leaves_another, false},
    };
    std::uint64_t sequence = 50;
    for (const Case& c : cases) {
        items().set_additive_attach(c.attach);
        // The name uses the sequence before it is raised, giving Coconut_50, Coconut_51 and
        // Coconut_52, so each case has an item of its own.
        const std::uintptr_t coconut =
            items().place_item("Coconut", "Coconut_" + std::to_string(sequence), {900, 0, 100});
        PresentationEvent event = snapshot(++sequence, kRemote);
        event.equipment.slots[1] = slot_for(coconut, "Coconut");
        event.equipment.slots[1].additive_definition = "CoconutHusk";
        // The counter is never reset between the cases, so the difference tells whether this one
        // snapshot was counted as applied.
        const std::uint64_t updates = counters().equipment_updates;
        receive({event});
        play_ms(100);
        // The coconut is in the puppet's hand in every case. A wrong or missing additive keeps the
        // snapshot from counting as applied but does not take the item away.
        EXPECT_EQ(items().slot_item(actor(kRemote), 1), coconut) << c.what;
        EXPECT_EQ(counters().equipment_updates - updates, c.applied ? 1u : 0u) << c.what;
        EXPECT_EQ(field("presentation_detail"), c.applied ? "" : "additive_1") << c.what;
    }
}

TEST_F(AdapterEquipmentTest, APuppetCarriesTheChildItsSnapshotNames) {
    make_puppet();
    PresentationEvent event = snapshot(30, kRemote);
    event.equipment.child_on_back = kChild;
    receive({event});
    play_ms(100);
    // A carried child is the child's own actor in slot 3, beyond the three item slots, so no item
    // is created for it.
    EXPECT_EQ(items().slot_item(actor(kRemote), 3), actor(kChild)) << field("presentation_detail");
    EXPECT_EQ(field("carried_children_12"), "14,0");

    event.sequence = 31;
    // Zero names no child, and the next snapshot with it must make the puppet put the child down.
    event.equipment.child_on_back = 0;
    receive({event});
    play_ms(100);
    EXPECT_EQ(field("carried_children_12"), "0,0");
}

TEST_F(AdapterEquipmentTest, RetiredItemsAreDestroyedAndOthersOfTheirKindStay) {
    const std::uintptr_t eaten = items().place_item("Coconut", "Coconut_2", {50, 0, 100});
    // Same definition and nearly the same place as the eaten one, so a retirement going by kind or
    // by distance could hit the wrong coconut.
    const std::uintptr_t other = items().place_item("Coconut", "Coconut_3", {60, 0, 100});
    PresentationEvent retired;
    retired.sequence = 40;
    retired.member = kRemote;
    retired.kind = PresentationKind::item_consumed;
    retired.equipment.slots[0] = slot_for(eaten, "Coconut");
    retire({retired});
    play_ms(100);
    EXPECT_FALSE(items().alive(eaten));
    EXPECT_TRUE(items().alive(other));
    // One counter is for the retired items received, the other for the actors destroyed because of
    // them; here both are 1.
    EXPECT_EQ(counters().retired_items, 1u);
    EXPECT_EQ(counters().retired_actors, 1u);
}

TEST_F(AdapterEquipmentTest, ARetirementArrivingWithinASweepPeriodIsSweptAtOnce) {
    const std::uintptr_t first = items().place_item("Coconut", "Coconut_4", {50, 0, 100});
    const std::uintptr_t second = items().place_item("Coconut", "Coconut_5", {60, 0, 100});
    retire({consumed(40, first, "Coconut")});
    play_ms(100);
    ASSERT_FALSE(items().alive(first));
    play_ms(500);  // the next sweep is due 2 s after the last
    // The list still holds the first item next to the new one. Only about 600 ms pass between the
    // two checks, well under the sweep period, so the new entry itself must set off the sweep.
    retire({consumed(40, first, "Coconut"), consumed(41, second, "Coconut")});
    play_ms(100);
    EXPECT_FALSE(items().alive(second));
    // One for each coconut: the repeated entry for the first, already destroyed, adds nothing.
    EXPECT_EQ(counters().retired_actors, 2u);
}

TEST_F(AdapterEquipmentTest, RetiredItemsAreTakenFromEveryHandAndDestroyed) {
    make_puppet();
    const std::uintptr_t in_own_hand = items().place_item("Coconut", "Coconut_6", {50, 0, 100});
    const std::uintptr_t in_puppets_hand = items().place_item("Coconut", "Coconut_7", {600, 0, 100});
    const std::uintptr_t on_the_ground = items().place_item("Coconut", "Coconut_8", {300, 0, 100});
    items().pick_up(actor(kPlayed), in_own_hand, 0);
    // Put into the puppet's hand directly and not by a snapshot, so the sweep has to look at the
    // hand itself.
    items().pick_up(actor(kRemote), in_puppets_hand, 2);
    play_ms(100);
    retire({consumed(42, in_own_hand, "Coconut"), consumed(43, in_puppets_hand, "Coconut"),
            consumed(44, on_the_ground, "Coconut")});
    play_ms(100);
    // The slots must be empty as well as the items gone, or a hand would go on pointing at a
    // destroyed actor.
    EXPECT_EQ(items().slot_item(actor(kPlayed), 0), 0u);
    EXPECT_EQ(items().slot_item(actor(kRemote), 2), 0u);
    for (const std::uintptr_t item : {in_own_hand, in_puppets_hand, on_the_ground}) EXPECT_FALSE(items().alive(item));
    // All three places count alike: own hand, puppet's hand and ground.
    EXPECT_EQ(counters().retired_actors, 3u);
    EXPECT_EQ(counters().presentation_faults, 0u);
}

}  // namespace
}  // namespace adapter_test
