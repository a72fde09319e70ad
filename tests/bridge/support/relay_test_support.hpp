/*
 * Builds presentation events, carries them through the record stream encoding, and answers seat
 * queries from a table the test fills. Each builder starts from a default event and sets sequence,
 * member, kind and the fields that kind uses, leaving the others at their defaults.
 * write_local_events encodes a list into the run directory's local-presentation.bin, and the two
 * readers turn a stream in memory or in a file back into events.
 */
#pragma once
// Builders of presentation events and a lobby with a fixed seat table, for the relay suites.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/loop/loop_seams.hpp"
#include "exchange/presentation_event.hpp"
#include "exchange/record_stream.hpp"
#include "exchange/run_files.hpp"
#include "tests/bridge/support/stub_lobby.hpp"

namespace tirramund::bridge::testing {

using exchange::PresentationEvent;
using exchange::PresentationKind;

// An equipment snapshot holding the given world object keys in slots 0, 1 and 2 ("" = empty hand).
inline PresentationEvent equipment(std::uint64_t sequence, std::uint32_t member,
                                   std::initializer_list<std::string_view> keys, std::uint32_t back = 0,
                                   std::uint32_t front = 0) {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = member;
    event.kind = PresentationKind::equipment_snapshot;
    std::size_t slot = 0;
    for (const auto key : keys) {
        if (!key.empty()) {
            event.equipment.slots[slot].item_key = std::string(key);
            event.equipment.slots[slot].item_definition = "Def_" + std::string(key);
            event.equipment.slots[slot].item_value = 5;
        }
        // Advances for an empty key too, so position in the list decides the slot: {"", "axe"}
        // leaves slot 0 at its defaults and puts "axe" in slot 1 with definition "Def_axe" and
        // value 5.
        ++slot;
    }
    event.equipment.child_on_back = back;
    event.equipment.child_in_front = front;
    return event;
}

// The consumed item travels in equipment slot 0, the same field a snapshot uses; key "berry" gets
// definition "Eaten_berry", and item_value keeps its default.
inline PresentationEvent item_consumed(std::uint64_t sequence, std::uint32_t member, std::string_view key) {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = member;
    event.kind = PresentationKind::item_consumed;
    event.equipment.slots[0].item_key = std::string(key);
    event.equipment.slots[0].item_definition = "Eaten_" + std::string(key);
    return event;
}

inline PresentationEvent sound(std::uint64_t sequence, std::uint32_t member, std::string_view name = "Grunt") {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = member;
    event.kind = PresentationKind::sound_cue;
    event.sound_name = std::string(name);
    return event;
}

// Values are stored as given without a range check, so a suite can also build unusual phases and
// outcomes.
inline PresentationEvent combat(std::uint64_t sequence, std::uint32_t member, std::uint32_t target,
                                std::uint8_t phase, std::uint8_t outcome, float health, std::string_view animal) {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = member;
    event.kind = PresentationKind::combat_event;
    event.combat.target = target;
    event.combat.phase = phase;
    event.combat.outcome = outcome;
    event.combat.health = health;
    event.combat.animal = std::string(animal);
    return event;
}

// The caller picks the kind because the same two recruitment fields serve whichever kind is
// passed.
inline PresentationEvent recruitment(PresentationKind kind, std::uint64_t sequence, std::uint32_t member,
                                     std::uint32_t recruit, std::uint32_t player_member) {
    PresentationEvent event;
    event.sequence = sequence;
    event.member = member;
    event.kind = kind;
    event.recruitment.recruit = recruit;
    event.recruitment.player = player_member;
    return event;
}

inline exchange::Bytes encoded(const PresentationEvent& event) { return exchange::encode_presentation_event(event); }

// Replaces the whole file instead of appending, so a later call must pass earlier events again if
// they are to stay in it.
inline void write_local_events(const std::filesystem::path& run_dir, const std::vector<PresentationEvent>& events) {
    const auto stream = exchange::write_record_stream(events);
    // The explicit size keeps zero bytes inside the binary stream, which a terminator-based view
    // would cut at.
    exchange::atomic_replace(run_dir / "local-presentation.bin",
                             std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()), ".t");
}

inline std::vector<PresentationEvent> read_events_from(const exchange::Bytes& stream) {
    return exchange::read_presentation_events(stream, 1 << 16);
}

inline std::vector<PresentationEvent> read_events(const std::filesystem::path& path) {
    const auto content = exchange::read_whole_file(path, 1 << 24);
    // The span passed on only borrows these bytes, so content has to stay alive until decoding has
    // finished.
    return exchange::read_presentation_events(
        {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()}, 1 << 16);
}

// A lobby whose only behaviour is a fixed seat table (player -> member) and a record of lost members.
class SeatTableLobby final : public StubLobby {
public:
    std::map<std::uint32_t, std::uint32_t> seat_table;
    std::vector<std::uint32_t> lost;

    // Appends in call order and keeps duplicates; seat_table is untouched, so a lost member still
    // passes seat_check.
    void report_lost_member(std::uint32_t member) override { lost.push_back(member); }
    // With seat_table {3: 7}, (3, 7) passes while (3, 8) and the unseated player in (4, 7) fail.
    // The stored member is widened to 64 bits for the comparison, so 4294967303 does not match 7.
    bool seat_check(std::uint32_t player, std::uint64_t member) const override {
        const auto it = seat_table.find(player);
        return it != seat_table.end() && it->second == member;
    }
    std::string bound_world() const override { return "world"; }
    std::map<std::uint32_t, std::uint32_t> seats() const override { return seat_table; }
    std::string phase() const override { return "active"; }
};

}  // namespace tirramund::bridge::testing
