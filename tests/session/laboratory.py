#!/usr/bin/env python3
"""The laboratory end to end: a host and a client on the stand-in game with real bridges on loopback,
playing the laboratory scenario (nobody walks by the scenario). Acting as an outside testing tool, the
test writes test-command.tsv into the client's run directory:

1. "1 key 1 W": W is pressed once, held for its second (the character walks forward), then released
   (key_presses and key_releases 1, held_key back to "-"); the character then stands.
2. "2 key 3 W", and while W is held, "3 move 1 0 1 0 1": the new id releases W at once, before its
   3 s are over; the move feeds input (input_calls grows) for its second, then stops, and the character
   stands again having moved along +y.

After each the host's puppet of the client must stand where the client's character stands. Every
process must end cleanly and neither module may report an error."""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "scripts"))

from session_kit.checks import STANDING_TOLERANCE  # noqa: E402
from session_kit.processes import Session, find_build  # noqa: E402
from session_kit.tracks import distance  # noqa: E402

SEATING_SECONDS = 40.0
# Room for each awaited change on a loaded machine (the commands themselves last 1 s).
STEP_SECONDS = 15.0
POLL_SECONDS = 0.02
# The games' time cap: the test ends them itself once it is done.
GAME_SECONDS = 90.0
# Units per second the stand-in's pawn walks at full input, and what a command of one second may
# move it: from a quarter (a loaded machine plays fewer frames in that second) to one and a half
# (the release comes on the first tick after the end).
INPUT_WALK_SPEED = 300.0
LEAST_SHARE, MOST_SHARE = 0.25, 1.5
# The character stands once its position held this long.
STILL_SECONDS = 0.5
# input_calls must hold this long after a move's end to count as stopped.
STOPPED_SECONDS = 1.0


class Failed(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failed(text)


def native_fields(text):
    fields = {}
    for line in text.split("\n")[1:]:
        key, sep, value = line.partition("=")
        if sep:
            fields[key] = value
    return fields


class Laboratory:
    def __init__(self, session):
        self.session = session
        self.host, self.client = session.players
        self.member = None
        self.figures = {}

    def wait(self, done, what, seconds=STEP_SECONDS):
        deadline = time.monotonic() + seconds
        while True:
            self.session.poll()
            value = done()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failed(f"{what} did not happen within {seconds:g} s")
            time.sleep(POLL_SECONDS)

    def status(self):
        return native_fields(self.client.native_text)

    def counter(self, name):
        return int(self.status().get(name, "0"))

    def command(self, text):
        """Writes the command file whole, as the tool would: a temporary name, then a rename."""
        path = self.client.file("test-command.tsv")
        with open(path + ".tool-tmp", "w") as f:
            f.write(text + "\n")
        os.replace(path + ".tool-tmp", path)

    def position(self):
        latest = self.client.game.latest()
        return latest[1]["position"] if latest else None

    def standing(self):
        """The client's position once it held for STILL_SECONDS (reports of the same member)."""
        history = self.client.game.history()
        if not history or history[-1][0] - history[0][0] < STILL_SECONDS:
            return None
        last_time, last = history[-1]
        for when, report in reversed(history):
            if report["position"] != last["position"] or report["member"] != last["member"]:
                return None
            if last_time - when >= STILL_SECONDS:
                return last["position"]
        return None

    def puppet(self):
        latest = self.host.game.latest()
        return latest[1]["members"].get(self.member) if latest else None

    def seat(self):
        def seated():
            host, client = self.host.game.played(), self.client.game.played()
            return (host and client and host != client and self.client.status().get("connected")
                    and native_fields(self.host.native_text).get("leases") == "1")
        self.wait(seated, "seating both players with the client's puppet on the host", SEATING_SECONDS)
        self.member = self.client.game.played()

    def puppet_follows(self, label):
        """The host's puppet of the client ends where the client's character stands."""
        began = time.monotonic()
        standing = self.wait(self.standing, f"the client's character standing after {label}")
        self.wait(lambda: self.puppet() and distance(self.puppet(), standing) <= STANDING_TOLERANCE,
                  f"the host's puppet within {STANDING_TOLERANCE} units of the client after {label}")
        self.figures[label + " puppet distance"] = distance(self.puppet(), standing)
        self.figures[label + " puppet settled s"] = time.monotonic() - began
        return standing

    def held_key(self):
        self.command("1 key 1 W")
        self.wait(lambda: self.counter("key_presses") == 1, "the W press")
        pressed = self.status()
        check(pressed.get("key_handled") == "1", f"the game did not handle W: {pressed}")
        self.wait(lambda: self.counter("key_releases") == 1, "the W release after its second")
        released = self.status()
        check(released.get("held_key") == "-" and released.get("test_sequence") == "1",
              f"after the release: held_key={released.get('held_key')} test_sequence={released.get('test_sequence')}")

    def new_id_releases(self):
        self.command("2 key 3 W")
        self.wait(lambda: self.counter("key_presses") == 2 and self.status().get("held_key") == "W",
                  "the second W held")
        written = time.monotonic()
        self.command("3 move 1 0 1 0 1")
        taken = self.wait(lambda: self.status() if self.status().get("test_sequence") == "3" else None,
                          "the move command taken")
        # The release comes in the tick that takes the new id, so the first status to show it has it.
        check(taken.get("key_releases") == "2" and taken.get("held_key") == "-",
              f"the new id did not release W first: key_releases={taken.get('key_releases')} "
              f"held_key={taken.get('held_key')}")
        self.figures["new id to release s"] = time.monotonic() - written

    def move_runs_then_stops(self):
        seen = [self.counter("input_calls")]
        last_change = time.monotonic()
        while time.monotonic() - last_change < STOPPED_SECONDS:
            check(time.monotonic() - last_change < STEP_SECONDS, "input_calls neither grew nor stopped")
            time.sleep(POLL_SECONDS)
            self.session.poll()
            calls = self.counter("input_calls")
            if calls != seen[-1]:
                check(calls > seen[-1], f"input_calls went back from {seen[-1]} to {calls}")
                seen.append(calls)
                last_change = time.monotonic()
        check(len(seen) >= 3, f"input_calls did not grow during the move: {seen}")
        self.figures["input_calls"] = seen[-1]
        self.figures["input_calls samples"] = len(seen)

    def moved(self, label, before, after, axis):
        """One second of full input moved the character along one axis and not the others."""
        delta = [b - a for a, b in zip(before, after)]
        along = delta[axis]
        self.figures[label + " moved"] = along
        least, most = LEAST_SHARE * INPUT_WALK_SPEED, MOST_SHARE * INPUT_WALK_SPEED
        check(least <= along <= most, f"{label} moved the character {along:.1f} units along axis {axis} "
                                      f"(bounds {least:.0f} to {most:.0f}): {before} to {after}")
        across = max(abs(d) for i, d in enumerate(delta) if i != axis)
        check(across < 1.0, f"{label} moved the character {across:.1f} units off its axis: {before} to {after}")

    def run(self):
        self.seat()
        start = self.puppet_follows("seating")
        self.held_key()
        after_key = self.puppet_follows("key W")
        # The stand-in's members stand at yaw 0: forward is +x.
        self.moved("key W", start, after_key, 0)
        self.new_id_releases()
        self.move_runs_then_stops()
        after_move = self.puppet_follows("move")
        # The second W walked along x until the move took over, which goes along y only.
        self.moved("move", (after_move[0], after_key[1], after_key[2]), after_move, 1)
        check(after_move[0] > after_key[0], "the second W walked nothing before the move released it")
        check(self.status().get("held_key") == "-", "a key is still held after the move")

    def end(self):
        """The client's game ends first, then the host's, each with its module stopped."""
        for player in (self.client, self.host):
            self.session.end_game(player)
            self.wait(lambda: player.game.process.poll() is not None, f"player {player.label}'s game ending")
        self.wait(lambda: all(p.poll() is not None for p in self.session.all_processes()), "every process ending")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    build = find_build(args.build_dir)
    root = tempfile.mkdtemp(prefix="tirramund-laboratory-")
    session = Session(build, root, players=2, seconds=GAME_SECONDS, scenario="laboratory")
    laboratory = Laboratory(session)
    failures = []
    began = time.monotonic()
    try:
        session.start()
        laboratory.run()
        laboratory.end()
    except Failed as failure:
        failures.append(str(failure))
    finally:
        session.stop()
    if not failures:
        failures += session.exit_failures()
        for player in session.players:
            failures += [f"player {player.label}'s module: {e}" for e in player.native_errors]
    laboratory.figures["duration s"] = time.monotonic() - began
    for name, value in laboratory.figures.items():
        print(f"{name}: {value:.3f}" if isinstance(value, float) else f"{name}: {value}")
    if failures:
        print("\n".join("FAILED: " + f for f in failures))
        print(f"run directories kept in {root}")
        return 1
    shutil.rmtree(root, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
