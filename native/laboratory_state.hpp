#pragma once
// What the laboratory keeps for one run: the key state the status text reports.

namespace tirramund::native {

struct LaboratoryState {
    bool key_handled = false;
    char held_key = 0;  // 0 when no test key is held
};

}  // namespace tirramund::native
