"""What the fault tests share: a session of stand-in games and real bridges (scripts/session_kit),
run for a bounded time with a hook on every poll, and the exchange-file checks."""

import argparse
import os
import random
import shutil
import struct
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "scripts"))

from session_kit import checks, figures  # noqa: E402
from session_kit.pose_watch import PoseWatch, pose_fields  # noqa: E402
from session_kit.processes import Session, find_build, read_bytes, read_json, read_text  # noqa: E402

# A session that has not seated every player this long after its start has failed.
SEATING_SECONDS = 40.0
# How often the run loop polls the players' files and calls its hook.
POLL_SECONDS = 0.1
# The games play at most this long (under the tests' 180 s ctest timeout). A test ends them once its
# checks are done (end_games), so no step has to fit a game length guessed ahead for a loaded machine.
GAME_SECONDS_CAP = 160.0
# A game asked to end stops its module and exits within this long.
GAME_END_SECONDS = 20.0


class Failed(Exception):
    pass


def arguments(description, **extra):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--seed", type=int, default=None, help="random seed (default: from the clock)")
    for name, (kind, default, text) in extra.items():
        parser.add_argument("--" + name.replace("_", "-"), type=kind, default=default, help=text)
    args = parser.parse_args()
    if args.seed is None:
        args.seed = int(time.time())
    print(f"seed {args.seed}")
    return args


class FaultSession:
    """A session for one fault test: start, run with a hook, stop, and keep the run directories
    when the test fails."""

    def __init__(self, args, players=2, seconds=GAME_SECONDS_CAP, relayed=False):
        self.root = tempfile.mkdtemp(prefix="tirramund-fault-")
        self.session = Session(find_build(args.build_dir), self.root, players=players, seconds=seconds,
                               seed=args.seed, relayed=relayed)
        self.watch = PoseWatch()
        for player in self.session.players:
            os.makedirs(player.run_dir)
            self.watch.add(player.index, player.run_dir)
        self.random = random.Random(args.seed)

    def __enter__(self):
        self.session.start()
        self.watch.start()
        return self

    def __exit__(self, kind, value, tb):
        self.session.stop()
        self.watch.stop()
        if kind is None:
            shutil.rmtree(self.root, ignore_errors=True)
        else:
            print(f"run directories kept in {self.root}")
        return False

    def run_until(self, done, seconds, what):
        """Polls until done() is true; fails after `seconds`."""
        deadline = time.monotonic() + seconds
        while not done():
            if time.monotonic() > deadline:
                raise Failed(f"{what} did not happen within {seconds:g} s")
            time.sleep(POLL_SECONDS)
            self.session.poll()

    def run_for(self, seconds, hook=None):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(POLL_SECONDS)
            self.session.poll()
            if hook:
                hook()

    def seated(self):
        members = [p.game.played() for p in self.session.players]
        return None not in members and len(set(members)) == len(members) and all(
            p.status().get("connected") for p in self.session.players)

    def wait_seated(self):
        self.run_until(self.seated, SEATING_SECONDS, "seating every player")

    def end_games(self):
        """Ends the clients' games, then the host's (so that, as at a planned end, the clients end on
        their own game's exit rather than on the host's going away), and waits for each to exit."""
        for group in (self.session.clients, [self.session.host]):
            for player in group:
                self.session.end_game(player)
            self.run_until(lambda: all(p.game.process.poll() is not None for p in group), GAME_END_SECONDS,
                           "the end of " + ", ".join(f"player {p.index}'s game" for p in group))

    def arrivals(self, observer, since):
        """How many new poses of other players reached the observer's remote-poses.tsv since a time."""
        with self.watch.lock:
            return sum(1 for t, _ in self.watch.remote[observer.index].values() if t >= since)

    def figures(self):
        return figures.build(self.session, self.watch)

    def session_failures(self, result):
        return checks.session_failures(self.session, result)


def log_lines(player, starting=""):
    """bridge.log events (without their time) that start with a text."""
    lines = []
    for line in read_text(player.file("bridge.log"), 1 << 20).splitlines():
        text = line.partition(" ")[2]
        if text.startswith(starting):
            lines.append(text)
    return lines


def rss_bytes(pid):
    for line in read_text(f"/proc/{pid}/status").splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) * 1024
    return None


def write_whole(path, content):
    """As the module writes: a temporary name, then a rename over the target. The temporary name is
    the test's own: the running module writes some of the same files (local-avatar.bin) with its
    ".native-tmp" one, and the two must not rename each other's half-written files."""
    temporary = path + ".fault-tmp"
    with open(temporary, "wb") as f:
        f.write(content)
    os.replace(temporary, path)


def is_trb1(blob):
    if len(blob) < 62 or blob[:4] != b"TRB1":
        return False
    bones = struct.unpack_from("<H", blob, 24)[0]
    return len(blob) == 62 + 20 * bones


def main(test):
    """Runs a test function, printing its failure; the exit status is what ctest counts."""
    try:
        test()
    except Failed as failure:
        print(f"FAILED: {failure}")
        return 1
    except Exception:  # noqa: BLE001 - a broken harness must fail the test, not pass it
        traceback.print_exc()
        return 1
    print("passed")
    return 0


def run(test, doc, **extra):
    """A test script's entry: its arguments (the first paragraph of its doc as the description),
    then the test; exits with the test's status."""
    options = arguments(doc.split("\n\n")[0], **extra)
    raise SystemExit(main(lambda: test(options)))


def fail_on(failures):
    if failures:
        raise Failed("; ".join(failures))


def check(condition, text):
    if not condition:
        raise Failed(text)


def read_file(player, name, cap=1 << 20):
    return read_bytes(player.file(name), cap)


__all__ = ["GAME_SECONDS_CAP", "SEATING_SECONDS", "Failed", "FaultSession", "arguments", "check", "checks", "fail_on",
           "run", "is_trb1", "log_lines", "main", "pose_fields", "read_file", "read_json", "rss_bytes", "write_whole"]
