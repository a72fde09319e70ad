#pragma once
// The host's arbitration of shared items: who holds which world object and which carried child,
// which objects were consumed, and each player's agreed equipment.
//
// Every equipment snapshot (the host's own as player 1, a client's as its player) is corrected
// against the claims before anyone sees it: a slot naming an object someone else holds, a consumed
// object or a key already used by an earlier slot is emptied, and so is a child carried by someone
// else or by the snapshot's own member. A corrected snapshot goes back to its player as agreed
// equipment, followed by everyone else's latest equipment. An item-consumed report is accepted
// only from the player that last held the object.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "exchange/presentation_event.hpp"

namespace tirramund::bridge {

class BridgeLog;

inline constexpr std::size_t kConsumedItemLimit = 4096;
inline constexpr std::size_t kItemCatalogueLimit = 16384;
inline constexpr std::size_t kLastClaimantLimit = 16384;
inline constexpr std::size_t kLatestEquipmentLimit = 256;  // players

// Where the arbiter's results go: the host's own game, and the clients.
class ArbitrationOutlet {
public:
    virtual ~ArbitrationOutlet() = default;
    virtual void queue_for_own_game(const exchange::PresentationEvent& event) = 0;
    // Sends the event as `player`'s: to `target` only, or (target 0) to every client but `player`.
    virtual bool send_as(const exchange::PresentationEvent& event, std::uint32_t player,
                         std::uint32_t target) = 0;
};

class EquipmentArbiter {
public:
    static constexpr std::uint32_t kHostPlayer = 1;

    // Host event sequences continue from `sequence_base` (the start time in microseconds).
    explicit EquipmentArbiter(std::uint64_t sequence_base, BridgeLog* log = nullptr);

    // An equipment snapshot (kind 1) of `player`.
    void arbitrate(ArbitrationOutlet& outlet, std::uint32_t player, const exchange::PresentationEvent& snapshot);
    // An item-consumed report (kind 4) of `player`.
    void consume(ArbitrationOutlet& outlet, std::uint32_t player, const exchange::PresentationEvent& report);
    // The player left or lost its seat: its latest equipment goes and its claims are released.
    void remove_player(std::uint32_t player);

    const std::map<std::uint32_t, exchange::PresentationEvent>& latest_equipment() const { return latest_; }
    std::uint64_t equipment_conflicts() const { return conflicts_; }
    // The player holding a world object or carrying a child now; 0 for nobody.
    std::uint32_t object_holder(const std::string& key) const;
    std::uint32_t child_carrier(std::uint32_t child) const;
    bool consumed(const std::string& key) const { return consumed_.contains(key); }

private:
    std::uint64_t next_sequence() { return ++sequence_; }
    void release_claims(std::uint32_t player);
    // P = 1: into the own game; else sent as `as_player`'s to P only.
    void deliver_to(ArbitrationOutlet& outlet, std::uint32_t player, const exchange::PresentationEvent& event,
                    std::uint32_t as_player);
    void log(const std::string& line) const;

    std::uint64_t sequence_;
    BridgeLog* log_;
    std::uint64_t conflicts_ = 0;

    std::map<std::string, std::uint32_t> claims_;
    std::map<std::string, std::uint32_t> last_claimant_;
    std::map<std::uint32_t, std::uint32_t> child_claims_;
    std::set<std::string> consumed_;
    std::map<std::string, exchange::EquipmentSlot> catalogue_;
    std::map<std::uint32_t, exchange::PresentationEvent> latest_;
};

}  // namespace tirramund::bridge
