/*
 * Copies the clan's roster and update list out of game memory and answers lookups on them. Both
 * lists go the same way: three pointers are fetched in one guarded read, checked for order, entry
 * size and total size, and only then is the block copied. Lookups work on the copy.
 */
#include "native/players/clan_roster.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "native/game/game_calls.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

[[noreturn]] void fail(std::string_view message) { throw std::runtime_error(std::string(message)); }

struct ListSpan {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::uintptr_t capacity_end = 0;
};

bool read_list(std::uintptr_t clan, std::size_t offset, ListSpan& span) {
    std::array<std::uintptr_t, 3> words{};
    if (!read_field(clan, offset, words)) return false;
    span = {words[0], words[1], words[2]};
    return true;
}

}  // namespace

std::vector<RosterMember> read_clan_roster(std::uintptr_t clan) {
    ListSpan span;
    if (!read_list(clan, offsets::kClanRoster, span)) fail(kReadableClanRosterRequired);
    // Must precede the subtraction: with end below begin the unsigned difference would wrap to a
    // huge size.
    if (span.end < span.begin || span.capacity_end < span.end) fail(kBoundedClanRosterRequired);
    const std::uintptr_t bytes = span.end - span.begin;
    // With 24-byte entries, 72 bytes are 3 entries, 80 are refused as a partial entry, and the
    // limit is 256 * 24 = 6144 bytes.
    if (bytes % offsets::kRosterEntrySize != 0 || bytes > kMaxClanRosterEntries * offsets::kRosterEntrySize) {
        fail(kBoundedClanRosterRequired);
    }
    const std::size_t count = bytes / offsets::kRosterEntrySize;
    std::vector<RosterMember> roster;
    // An empty list returns before the block read, so its begin pointer may be null.
    if (count == 0) return roster;
    std::vector<std::array<std::uintptr_t, 3>> raw(count);
    if (!platform::guarded_read(span.begin, raw.data(), bytes)) fail(kReadableClanRosterRequired);
    roster.reserve(count);
    for (const auto& words : raw) {
        RosterMember member;
        // The offsets are in bytes and the copy is in 8-byte words, so offset 16 would be word 2.
        member.member_object = words[offsets::kRosterEntryMemberObject / 8];
        member.process = words[offsets::kRosterEntryProcess / 8];
        member.reference = words[offsets::kRosterEntryReference / 8];
        // The ID is read only when both pointers are non-null. Unusable entries stay in the
        // result, and callers decide: clan_records_text throws on one, find_roster_member skips
        // it.
        member.usable = member.process != 0 && member.reference != 0 && read_member_id(member.process, member.id);
        roster.push_back(member);
    }
    return roster;
}

std::vector<std::uintptr_t> read_clan_update_list(std::uintptr_t clan) {
    ListSpan span;
    if (!read_list(clan, offsets::kClanUpdateList, span)) fail(kReadableUpdateListRequired);
    if (span.end < span.begin || span.capacity_end < span.end) fail(kBoundedUpdateListRequired);
    const std::uintptr_t bytes = span.end - span.begin;
    // 2048 bytes allow 256 process pointers.
    if (bytes % offsets::kUpdateListEntrySize != 0 || bytes > kMaxClanUpdateListBytes) {
        fail(kBoundedUpdateListRequired);
    }
    std::vector<std::uintptr_t> list(bytes / offsets::kUpdateListEntrySize);
    if (!list.empty() && !platform::guarded_read(span.begin, list.data(), bytes)) fail(kReadableUpdateListRequired);
    return list;
}

bool member_update_enabled(std::uintptr_t clan, std::uintptr_t process) {
    // Reads the list afresh on each call, and throws when it cannot be read instead of answering
    // false.
    const std::vector<std::uintptr_t> list = read_clan_update_list(clan);
    return std::find(list.begin(), list.end(), process) != list.end();
}

bool read_member_id(std::uintptr_t process, std::uint32_t& id) {
    return read_field(process, offsets::kProcessMemberId, id);
}

bool read_current_member(std::uintptr_t clan, std::uint32_t& id) {
    return read_field(clan, offsets::kClanCurrentMemberId, id);
}

std::optional<RosterMember> find_roster_member(const std::vector<RosterMember>& roster, std::uint32_t id) {
    for (const RosterMember& member : roster) {
        // Testing usable first keeps a search for ID 0 from matching an entry whose ID was never
        // read.
        if (member.usable && member.id == id) return member;
    }
    return std::nullopt;
}

}  // namespace tirramund::native
