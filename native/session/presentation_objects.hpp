#pragma once
// How the presentation channel names world objects: their world object key (created once and kept in
// the session's key cache), the item definition name the item registry records for them, and their
// path name as printable ASCII.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

inline constexpr std::size_t kAsciiPathMaxCharacters = 2047;
inline constexpr std::size_t kItemDefinitionNameMaxCharacters = 255;
// The engine's name of nothing, which is no definition.
inline constexpr std::u16string_view kNoneName = u"None";

// The key of an object, from the cache when it still names it; empty when the object has none.
std::string world_object_key(AdapterSession& session, std::uintptr_t object);
// The live object the key names, 0 when the key is unknown or its object is gone.
std::uintptr_t resolve_object_key(const AdapterSession& session, std::string_view key);

// Empty when the actor has no registry entry, or its name is not printable ASCII, too long or "None".
std::string item_definition_name(const GameCalls& game, std::uintptr_t actor);
// Empty when longer than 2047 characters or holding any character outside 32 to 126.
std::string ascii_path_name(const GameCalls& game, std::uintptr_t object);

}  // namespace tirramund::native
