#pragma once
// Combat replication in the running session: the client replica step of the adapter tick (the role
// copied from clock-control.tsv, the received combat events and animal states replayed) and the
// scope the six combat detours (combat_detours.cpp) work in.

#include <optional>

#include "native/session/adapter_session.hpp"
#include "native/session/combat_calls.hpp"
#include "native/combat/combat_scope.hpp"

namespace tirramund::native {

// Combat results of the session: events through the presentation channel, lines to its log.
class SessionCombatOutlet final : public CombatOutlet {
public:
    explicit SessionCombatOutlet(AdapterSession& session) : session_(session) {}
    void publish(const exchange::PresentationEvent& event) override;
    void log_line(std::string line) override;

private:
    AdapterSession& session_;
};

// The game, the outlet and the scope of one call, on the session's clock.
struct SessionCombat {
    explicit SessionCombat(AdapterSession& session);

    GameCombat game;
    SessionCombatOutlet outlet;
    CombatScope scope;
};

// Tick step 14, at the start of every full cycle.
void combat_replica_step(AdapterSession& session);

}  // namespace tirramund::native
