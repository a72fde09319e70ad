#pragma once
// The host's combat events that describe an animal's state, keyed by the combat text. A live
// state (phase 4 with health left) is replaced by any newer event for the same key; any other
// stored event is final.

#include <cstddef>
#include <map>
#include <string>

#include "exchange/presentation_event.hpp"

namespace tirramund::bridge {

inline constexpr std::size_t kAnimalTableLimit = 256;

class AnimalTable {
public:
    // True when the event was stored (new key while below the limit, or a permitted replacement).
    bool store(const exchange::PresentationEvent& event);
    void clear() { events_.clear(); }

    // In key order.
    const std::map<std::string, exchange::PresentationEvent>& events() const { return events_; }

private:
    std::map<std::string, exchange::PresentationEvent> events_;
};

}  // namespace tirramund::bridge
