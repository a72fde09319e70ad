#!/usr/bin/env python3
"""A client bridge killed with SIGKILL and restarted under the same identity (its run directory keeps
identity.txt): the launcher starts it again whenever it stops; the host finds the dead connection
silent, drops it, and the restarted bridge is welcomed with its old player number and seated in its
old member within seconds, never refused. Meanwhile the host keeps every other player: the other
client never leaves and its puppet keeps moving on the host's game."""

import time

from fault_support import FaultSession, check, checks, fail_on, log_lines, read_json, run

# The host drops a dead connection once it has been silent about 2 s; the restarted bridge must be
# seated in its old member under its old number within this long after the kill.
REJOIN_SECONDS = 5.0
# A restarted bridge that stopped (refused with identity_active) is started again this much later,
# as a launcher would.
RESTART_PAUSE_SECONDS = 1.0


def test(args):
    with FaultSession(args, players=3) as fault:
        session = fault.session
        fault.wait_seated()
        fault.run_for(2.0)
        host, victim, other = session.players
        number, seat = victim.player_number(), victim.game.played()
        check(number >= 2, f"the client had no player number ({number})")
        print(f"killing player {victim.index}'s bridge (player number {number}, member {seat})")
        killed_at = time.monotonic()
        victim.bridge.kill()
        starts = [0]
        restarted_at = [0.0]

        def launcher():
            process = victim.bridge.process
            if process.poll() is not None and time.monotonic() >= restarted_at[0] + RESTART_PAUSE_SECONDS:
                session.restart_bridge(victim)
                starts[0] += 1
                restarted_at[0] = time.monotonic()

        def welcomed():
            launcher()
            return bool(log_lines(victim, f"connected player={number} ")[1:])  # a second welcome

        fault.run_until(welcomed, REJOIN_SECONDS, "the restarted client's welcome")
        welcome = time.monotonic() - killed_at
        refusals = log_lines(victim, "rejected reason=identity_active")
        print(f"welcomed again {welcome:.1f} s after the kill, after {starts[0]} starts and "
              f"{len(refusals)} identity_active refusals")
        check(not refusals, "the restarted client was refused: " + "; ".join(refusals))
        connected = log_lines(victim, "connected player=")
        check(connected[-1].startswith(f"connected player={number} "),
              f"the restarted client got another player number: {connected[-1]}")

        def seated_again():
            launcher()
            lobby = read_json(host.file("network-lobby.json"))
            owners = {m.get("id"): m.get("owner") for m in lobby.get("members", [])}
            return victim.status().get("player") == number and victim.game.played() == seat and \
                owners.get(seat) == number

        fault.run_until(seated_again, max(0.5, REJOIN_SECONDS - (time.monotonic() - killed_at)),
                        f"the old seat (member {seat}) coming back")
        print(f"seated again {time.monotonic() - killed_at:.1f} s after the kill")
        fault.run_for(2.0, launcher)
        check(not log_lines(host, f"left player={other.player_number()} "),
              "the host lost the other client: " + "; ".join(log_lines(host, "left")))
        check(other.status().get("connected"), "the other client is no longer connected")
        moved_since = time.monotonic() - 3.0
        check(fault.arrivals(host, moved_since) > 0, "no poses reach the host any more")
        host_left = log_lines(host, "left player=")
        print("host log: " + "; ".join(host_left))
        check(all(line.startswith(f"left player={number} ") for line in host_left),
              "the host dropped someone other than the killed client")
        fault.end_games()
    result = fault.figures()
    # The killed client's puppets stood still while its bridge was down; every other puppet must
    # have followed its player throughout.
    kept = dict(result, per_player=[p for p in result["per_player"] if p["index"] != victim.index])
    for p in kept["per_player"]:
        p["puppet_error"] = {k: v for k, v in p["puppet_error"].items() if k != str(victim.index)}
    failures = (checks.seat_failures(result) + checks.puppet_failures(kept, session.speed)
                + session.exit_failures())
    fail_on(failures)


if __name__ == "__main__":
    run(test, __doc__)
