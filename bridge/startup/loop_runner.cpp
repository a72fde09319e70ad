#include "bridge/startup/loop_runner.hpp"

#include <cstdio>

#include "bridge/loop/loop_clock.hpp"
#include "bridge/loop/main_loop.hpp"
#include "bridge/lobby/seat_lobby.hpp"
#include "bridge/port_mapping/port_mapping_worker.hpp"
#include "bridge/relay/presentation_relay.hpp"
#include "bridge/status/write_failure_reporter.hpp"
#include "platform/clock.hpp"
#include "platform/directory_watch.hpp"
#include "platform/stop_signals.hpp"

namespace tirramund::bridge {
namespace {

// Host only: the mapping's thread, started at once so the router is asked while the loop already
// admits players on the LAN. With --port-mapping 0, an open host or a loopback address it asks no
// router and only reports why.
std::unique_ptr<PortMappingWorker> start_port_mapping(const StartupState& state) {
    if (!state.is_host) return nullptr;
    const BridgeConfig& config = state.transport->config();
    PortMapperSettings settings;
    settings.internal_port = state.port;
    settings.enabled = state.port_mapping;
    settings.has_access_code = !config.access_code.empty();
    settings.bind_address = state.address;
    settings.description = mapping_description(config.identity);
    auto worker = std::make_unique<PortMappingWorker>(std::move(settings), search_routers(platform::RouterOptions{}),
                                                      [] { return platform::monotonic_ns(); });
    worker->start();
    return worker;
}

}  // namespace

int run_bridge_loop(StartupState& state) {
    // From here SIGTERM, SIGINT and the console's close stop the loop as stop.request does.
    platform::install_stop_signals();
    const std::unique_ptr<PortMappingWorker> port_mapping = start_port_mapping(state);

    // One reporter for every file the bridge writes, so each failure is said once however many
    // parts meet it.
    WriteFailureReporter write_failures(stderr, &state.log);
    SeatLobby lobby(state.run_dir, state.lobby_enabled, state.is_host, &state.log, &write_failures);
    if (state.is_host && state.lobby_enabled) lobby.set_name(1, state.transport->config().player_name);

    PresentationRelayOptions relay_options;
    relay_options.run_dir = state.run_dir;
    relay_options.host = state.is_host;
    relay_options.lobby_enabled = state.lobby_enabled;
    relay_options.host_sequence_base = static_cast<std::uint64_t>(platform::unix_microseconds());
    relay_options.write_failures = &write_failures;
    PresentationRelay presentation(std::move(relay_options), &state.log);

    SystemLoopClock clock;
    MainLoopSetup setup;
    setup.run_dir = state.run_dir;
    setup.host = state.is_host;
    setup.transport = state.transport.get();
    setup.lobby = &lobby;
    setup.presentation = &presentation;
    setup.log = &state.log;
    setup.write_failures = &write_failures;
    setup.clock = &clock;
    setup.port_mapping = port_mapping.get();
    if (state.watched_game) {
        platform::ProcessWatch* watch = &*state.watched_game;
        setup.watch.has_exited = [watch] { return watch->has_exited(); };
        setup.watch.exit_code_text = [watch] { return watch->exit_code_text(); };
    }
    // Made before the loop's first pass, so no change after it is missed.
    platform::DirectoryWatch run_dir_watch(state.run_dir);
    setup.directory_changes = [&run_dir_watch] { return run_dir_watch.take_changes(); };
    MainLoop loop(std::move(setup));
    lobby.read_through(&loop.run_files());
    presentation.read_through(&loop.run_files());
    const int exit_code = loop.run();
    platform::stop_finished();
    return exit_code;
}

}  // namespace tirramund::bridge
