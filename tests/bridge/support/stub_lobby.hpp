#pragma once
// The base of the test lobbies: the disabled lobby, but switched on and with a passing world
// check; each suite's lobby overrides only the answers it looks at.

#include "bridge/loop/loop_seams.hpp"

namespace tirramund::bridge::testing {

class StubLobby : public DisabledLobby {
public:
    bool enabled() const override { return true; }
    bool world_check() const override { return true; }
};

}  // namespace tirramund::bridge::testing
