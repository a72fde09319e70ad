#!/usr/bin/env python3
"""Packet loss between a client and the host: a host and one client play through a relay that, once
the client is seated, drops the given share of the datagrams in each direction for a while. Over
that time no one disconnects, poses
keep flowing both ways, the host keeps publishing snapshots that the client takes (its participant
count), and each side's avatars (the skeletons its module captures, several avatar chunks each, so
one lost chunk spoils the avatar) arrive whole on the other side."""

import time

from fault_support import (GAME_SECONDS_CAP, SEATING_SECONDS, FaultSession, check, checks, fail_on, is_trb1, log_lines,
                           read_file, run)

# Every window of this length must show new poses, snapshots and avatars in both directions.
WINDOW_SECONDS = 5.0


def test(args):
    # The games must outlast the seating and the loss however long it is asked to last.
    seconds = max(GAME_SECONDS_CAP, SEATING_SECONDS + args.seconds + 30)
    with FaultSession(args, players=2, seconds=seconds, relayed=True) as fault:
        session = fault.session
        fault.wait_seated()
        host, client = session.players
        client.relay.set_loss(args.loss / 100.0)
        passed_before, dropped_before = client.relay.passed, client.relay.dropped
        members = {p.index: p.game.played() for p in session.players}
        # Per window: new poses seen on each side, host snapshots, distinct whole avatars per side.
        windows = []
        window = {"start": time.monotonic(), "avatars": {host.index: set(), client.index: set()}}
        snapshots_at_start = [host.status().get("snapshots_published", 0)]

        def count():
            now = time.monotonic()
            for observer, other in ((host, client), (client, host)):
                blob = read_file(observer, f"remote-avatar-{members[other.index]}.bin")
                if blob:
                    check(is_trb1(blob), f"player {observer.index}'s remote avatar file is not a whole TRB1")
                    window["avatars"][observer.index].add(blob[4:12])
            if now - window["start"] >= WINDOW_SECONDS:
                snapshots = host.status().get("snapshots_published", 0)
                windows.append({
                    "poses": {p.index: fault.arrivals(p, window["start"]) for p in session.players},
                    "avatars": {k: len(v) for k, v in window["avatars"].items()},
                    "snapshots": snapshots - snapshots_at_start[0],
                    "participants": client.status().get("participants"),
                })
                snapshots_at_start[0] = snapshots
                window["start"] = now
                window["avatars"] = {host.index: set(), client.index: set()}

        fault.run_for(args.seconds, count)
        passed, dropped = client.relay.passed - passed_before, client.relay.dropped - dropped_before
        client.relay.set_loss(0.0)
        print(f"relay under loss: {passed} datagrams passed, {dropped} dropped "
              f"({100.0 * dropped / max(1, passed + dropped):.1f} %)")
        for number, w in enumerate(windows, 1):
            print(f"window {number}: poses {w['poses']}, whole avatars {w['avatars']}, snapshots {w['snapshots']}, "
                  f"client participants {w['participants']}")
        for number, w in enumerate(windows, 1):
            for side in (host.index, client.index):
                check(w["poses"][side] > 0, f"window {number}: no new pose reached player {side}")
                check(w["avatars"][side] > 0, f"window {number}: no whole avatar reached player {side}")
            check(w["snapshots"] > 0, f"window {number}: the host published no snapshot")
            check(w["participants"] == 2, f"window {number}: the client's last snapshot said "
                                          f"{w['participants']} participants")
        check(not log_lines(host, "left player="), "the client left the host: " + "; ".join(log_lines(host, "left")))
        for word in ("disconnected", "rejected"):
            check(not log_lines(client, word), f"the client was {word}: " + "; ".join(log_lines(client, word)))
        check(client.status().get("avatar_received", 0) > 0 and host.status().get("avatar_received", 0) > 0,
              "no avatar was received")
        fault.end_games()
    result = fault.figures()
    for p in result["per_player"]:
        for observer, error in p["puppet_error"].items():
            latency = p["pose_latency_ms"].get(observer, {})
            print(f"player {p['index']}'s puppet on player {observer}'s game: error mean "
                  f"{error['all']['mean']:.1f}, worst {error['all']['worst']:.1f} units; pose latency median "
                  f"{latency.get('median') or 0:.1f} ms, p99 {latency.get('p99') or 0:.1f} ms")
    # Under loss a puppet may stand off its player for a while (the lost last pose of a walk is made
    # good by the next idle refresh or snapshot), so only seats and clean exits are required here.
    failures = checks.seat_failures(result) + fault.session.exit_failures()
    fail_on(failures)


if __name__ == "__main__":
    run(test, __doc__,
        loss=(float, 10.0, "per cent of datagrams dropped in each direction"),
        seconds=(float, 60.0, "how long the loss lasts"))
