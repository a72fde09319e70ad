#pragma once
// One bridge in-process for the loop's tests: a transport on loopback that reads the loop's clock,
// the seams, the log and the main loop around a temporary run directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "bridge/loop/loop_clock.hpp"
#include "bridge/loop/loop_seams.hpp"
#include "bridge/loop/main_loop.hpp"
#include "bridge/relay/presentation_relay.hpp"
#include "bridge/status/bridge_log.hpp"
#include "bridge/transport/session_transport.hpp"
#include "platform/directory_watch.hpp"
#include "tests/bridge/support/loop_test_support.hpp"

namespace tirramund::bridge::testing {

inline BridgeConfig loop_bridge_config(std::string identity, std::string name = "Player") {
    BridgeConfig config;
    config.identity = std::move(identity);
    config.player_name = std::move(name);
    return config;
}

struct LoopBridgeOptions {
    bool with_relay = false;  // the real presentation relay instead of the disabled seam
    GameWatch watch;
    // Given the run directory, the loop's source of its changes (none: it cannot know).
    std::function<std::function<platform::DirectoryChanges()>(const std::filesystem::path&)> changes;
};

struct LoopBridge {
    TempRunDir run;
    std::unique_ptr<SessionTransport> transport;
    DisabledLobby lobby;
    DisabledPresentation presentation;
    std::unique_ptr<PresentationRelay> relay;
    BridgeLog log;
    std::unique_ptr<MainLoop> loop;
    bool running = true;

    LoopBridge(bool host, LoopClock& clock, std::uint16_t port, std::string identity, LoopBridgeOptions options = {})
        : run(host ? "loophost" : "loopclient"),
          transport(std::make_unique<SessionTransport>(loop_bridge_config(std::move(identity)),
                                                       [&clock] { return clock.now_ns(); })),
          log(BridgeLog::open(run / "bridge.log")) {
        const bool opened = host ? transport->open_host("127.0.0.1", port) : transport->open_client("127.0.0.1", port);
        EXPECT_TRUE(opened) << transport->last_error();
        MainLoopSetup setup;
        setup.run_dir = run.path();
        setup.host = host;
        setup.transport = transport.get();
        setup.lobby = &lobby;
        setup.presentation = &presentation;
        if (options.with_relay) {
            PresentationRelayOptions relay_options;
            relay_options.run_dir = run.path();
            relay_options.host = host;
            relay_options.host_sequence_base = 1;
            relay = std::make_unique<PresentationRelay>(std::move(relay_options), &log);
            setup.presentation = relay.get();
        }
        setup.log = &log;
        setup.clock = &clock;
        setup.watch = std::move(options.watch);
        if (options.changes) setup.directory_changes = options.changes(run.path());
        loop = std::make_unique<MainLoop>(std::move(setup));
    }
    // One pass; the pass that ends the loop also shuts it down, as the runner does.
    void pass() {
        if (running && !loop->pass()) {
            running = false;
            loop->shutdown();
        }
    }
};

}  // namespace tirramund::bridge::testing
