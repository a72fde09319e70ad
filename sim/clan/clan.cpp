/*
 * Keeps a clan's roster and update list as begin, end and capacity-end pointers in raw object
 * memory, and reads and changes them by address arithmetic. add_clan_member() appends to both
 * lists, so create_clan() must have given them storage first; lookups by member ID scan the roster
 * and read the ID through each entry's process. Afterwards set_update_enabled() changes the update
 * list without touching the roster. The two game-ABI wrappers forward to the functions that C++
 * callers use, so both work on one state; no lock is taken here.
 */
#include "sim/clan/clan.hpp"

#include <cstring>
#include <stdexcept>

#include "sim/engine/clan.hpp"
#include "sim/clan/member_process.hpp"

namespace tirramund::sim {
namespace {


constexpr std::uint32_t kInitialReferenceCount = 1;

static_assert(engine::clan::kCurrentDemographics + kDemographicRecordSize <= engine::clan::kRoster,
              "the current member's record overlaps the roster");

std::uintptr_t list_begin(std::uintptr_t list) { return get<std::uintptr_t>(list + engine::pointer_list::kBegin); }
std::uintptr_t list_end(std::uintptr_t list) { return get<std::uintptr_t>(list + engine::pointer_list::kEnd); }
std::uintptr_t list_capacity_end(std::uintptr_t list) { return get<std::uintptr_t>(list + engine::pointer_list::kCapacityEnd); }

// Begin and end start equal, which marks the list empty. The storage is never grown: the capacity
// end is the fixed limit that appends check against.
void make_list(ObjectArena& objects, std::uintptr_t list, std::size_t bytes) {
    const std::uintptr_t storage = objects.allocate(bytes);
    put(list + engine::pointer_list::kBegin, storage);
    put(list + engine::pointer_list::kEnd, storage);
    put(list + engine::pointer_list::kCapacityEnd, storage + bytes);
}

std::uintptr_t TIRRAMUND_GAME_ABI get_member_character(std::uintptr_t clan, std::uint32_t member_id) {
    return member_character(clan, member_id);
}

void TIRRAMUND_GAME_ABI set_update_enabled_body(std::uintptr_t clan, std::uintptr_t process, bool enabled) {
    set_update_enabled(clan, process, enabled);
}

}  // namespace

std::uintptr_t create_clan(ObjectArena& objects, std::size_t capacity) {
    if (capacity == 0 || capacity > kMaxClanMembers) throw std::length_error("stand-in clan capacity out of range");
    const std::uintptr_t clan = objects.create("GCClan", kClanObjectSize);
    make_list(objects, clan + engine::clan::kRoster, capacity * engine::roster_entry::kSize);
    make_list(objects, clan + engine::clan::kUpdateList, capacity * engine::clan::kUpdateListEntrySize);
    return clan;
}

RosterEntry add_clan_member(ObjectArena& objects, std::uintptr_t clan, std::uintptr_t process,
                            std::uintptr_t character) {
    const std::uintptr_t roster = clan + engine::clan::kRoster;
    const std::uintptr_t end = list_end(roster);
    // Checked before any object is created, so a refused add leaves the clan unchanged. With
    // capacity 3 and 24-byte entries the storage is 72 bytes, and a fourth entry would need 96.
    if (end + engine::roster_entry::kSize > list_capacity_end(roster)) throw std::length_error("stand-in clan full");
    RosterEntry entry;
    entry.member_object = objects.create("ClanMember", kMemberObjectSize);
    entry.process = process;
    entry.reference = objects.create("ClanMemberReference", kMemberReferenceSize);
    put(entry.member_object + kMemberObjectCharacter, character);
    // Also links the process to its member object, so code holding just the process can reach it
    // without the roster.
    put(process + engine::member_process::kMemberObject, entry.member_object);
    put(entry.reference + engine::member_reference::kCount, kInitialReferenceCount);
    put(end + engine::roster_entry::kMemberObject, entry.member_object);
    put(end + engine::roster_entry::kProcess, entry.process);
    put(end + engine::roster_entry::kReference, entry.reference);
    // The end moves only after the entry's three fields are written, so the new length never
    // covers an unfilled entry.
    put(roster + engine::pointer_list::kEnd, end + engine::roster_entry::kSize);
    set_update_enabled(clan, process, true);
    return entry;
}

std::size_t roster_size(std::uintptr_t clan) {
    const std::uintptr_t roster = clan + engine::clan::kRoster;
    return (list_end(roster) - list_begin(roster)) / engine::roster_entry::kSize;
}

RosterEntry roster_entry(std::uintptr_t clan, std::size_t index) {
    // No range check: index must be below roster_size().
    const std::uintptr_t at = list_begin(clan + engine::clan::kRoster) + index * engine::roster_entry::kSize;
    return RosterEntry{get<std::uintptr_t>(at + engine::roster_entry::kMemberObject),
                       get<std::uintptr_t>(at + engine::roster_entry::kProcess),
                       get<std::uintptr_t>(at + engine::roster_entry::kReference)};
}

bool find_roster_entry(std::uintptr_t clan, std::uint32_t member_id, RosterEntry& entry) {
    const std::size_t count = roster_size(clan);
    for (std::size_t i = 0; i < count; ++i) {
        const RosterEntry candidate = roster_entry(clan, i);
        // Entries without a process are passed over, since the ID is read from the process's
        // memory. The first match wins, and entry is left untouched when nothing matches.
        if (candidate.process != 0 && get<std::uint32_t>(candidate.process + engine::member_process::kMemberId) == member_id) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

bool update_enabled(std::uintptr_t clan, std::uintptr_t process) {
    const std::uintptr_t list = clan + engine::clan::kUpdateList;
    for (std::uintptr_t at = list_begin(list); at < list_end(list); at += engine::clan::kUpdateListEntrySize) {
        if (get<std::uintptr_t>(at) == process) return true;
    }
    return false;
}

// The clan's update list keeps its order; removing shifts the later entries down.
void set_update_enabled(std::uintptr_t clan, std::uintptr_t process, bool enabled) {
    const std::uintptr_t list = clan + engine::clan::kUpdateList;
    const std::uintptr_t begin = list_begin(list);
    const std::uintptr_t end = list_end(list);
    for (std::uintptr_t at = begin; at < end; at += engine::clan::kUpdateListEntrySize) {
        if (get<std::uintptr_t>(at) != process) continue;
        // Already listed: returning here keeps a process in the list at most once, which is why
        // removal can stop at the first match.
        if (enabled) return;
        // Source and destination can overlap, hence memmove. Removing B from A, B, C moves one
        // entry, C, into B's place; removing the last entry moves zero bytes.
        std::memmove(reinterpret_cast<void*>(at), reinterpret_cast<const void*>(at + engine::clan::kUpdateListEntrySize),
                     end - at - engine::clan::kUpdateListEntrySize);
        put(list + engine::pointer_list::kEnd, end - engine::clan::kUpdateListEntrySize);
        return;
    }
    // Disabling an unlisted process, a null process and a full list all end here silently; a
    // caller that needs to know must ask update_enabled().
    if (!enabled || process == 0 || end + engine::clan::kUpdateListEntrySize > list_capacity_end(list)) return;
    put(end, process);
    put(list + engine::pointer_list::kEnd, end + engine::clan::kUpdateListEntrySize);
}

std::uint32_t current_member(std::uintptr_t clan) { return get<std::uint32_t>(clan + engine::clan::kCurrentMemberId); }

void set_current_member(std::uintptr_t clan, std::uintptr_t process) {
    // The clan gets a snapshot of the record: later changes to the process do not show here until
    // this is called again.
    std::memcpy(reinterpret_cast<void*>(clan + engine::clan::kCurrentDemographics),
                reinterpret_cast<const void*>(process + engine::member_process::kDemographics), kDemographicRecordSize);
}

std::uintptr_t member_character(std::uintptr_t clan, std::uint32_t member_id) {
    RosterEntry entry;
    // Zero stands for an unknown ID, an entry without a member object and, from the field itself,
    // a member with no body.
    if (!find_roster_entry(clan, member_id, entry) || entry.member_object == 0) return 0;
    return get<std::uintptr_t>(entry.member_object + kMemberObjectCharacter);
}

void install_clan_functions(GameImage& image) {
    image.set_body<GameFunctionId::get_member_character>(&get_member_character);
    image.set_body<GameFunctionId::set_update_enabled>(&set_update_enabled_body);
}

}  // namespace tirramund::sim
