#include "native/adapter_state.hpp"

namespace tirramund::native {

AdapterState& adapter_state() {
    static AdapterState* const state = new AdapterState;
    return *state;
}

void reset_adapter_state() { adapter_state() = AdapterState{}; }

}  // namespace tirramund::native
