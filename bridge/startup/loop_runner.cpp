#include "bridge/startup/loop_runner.hpp"

#include "bridge/loop/loop_clock.hpp"
#include "bridge/loop/main_loop.hpp"
#include "bridge/lobby/seat_lobby.hpp"
#include "bridge/relay/presentation_relay.hpp"
#include "platform/clock.hpp"

namespace tirramund::bridge {

int run_bridge_loop(StartupState& state) {
    SeatLobby lobby(state.run_dir, state.lobby_enabled, state.is_host, &state.log);
    if (state.is_host && state.lobby_enabled) lobby.set_name(1, state.transport->config().player_name);

    PresentationRelayOptions relay_options;
    relay_options.run_dir = state.run_dir;
    relay_options.host = state.is_host;
    relay_options.lobby_enabled = state.lobby_enabled;
    relay_options.host_sequence_base = static_cast<std::uint64_t>(platform::unix_microseconds());
    PresentationRelay presentation(std::move(relay_options), &state.log);

    SystemLoopClock clock;
    MainLoopSetup setup;
    setup.run_dir = state.run_dir;
    setup.host = state.is_host;
    setup.transport = state.transport.get();
    setup.lobby = &lobby;
    setup.presentation = &presentation;
    setup.log = &state.log;
    setup.clock = &clock;
    if (state.watched_game) {
        platform::ProcessWatch* watch = &*state.watched_game;
        setup.watch.has_exited = [watch] { return watch->has_exited(); };
        setup.watch.exit_code_text = [watch] { return watch->exit_code_text(); };
    }
    MainLoop loop(std::move(setup));
    return loop.run();
}

}  // namespace tirramund::bridge
