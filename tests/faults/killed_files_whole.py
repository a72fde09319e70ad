#!/usr/bin/env python3
"""A bridge killed mid-run leaves every exchange file whole: in a few rounds of a two-player session
(whose modules write their avatars, so the avatar files are written too) one bridge, the host's or the
client's by turns, and the other player's game are killed with SIGKILL at a random moment; every
file either program writes in the run directories then holds a whole content of its format (an
old one or a new one, never a torn one)."""

import json
import os
import re
import signal

from fault_support import Failed, FaultSession, is_trb1, pose_fields, run

ROUNDS = 4
# The kill falls this long (at random) after every player was seated.
KILL_AFTER_SECONDS = (0.3, 3.0)


def whole_lines(content):
    return content == b"" or content.endswith(b"\n")


def pose_lines(content, with_player):
    if not whole_lines(content):
        return False
    for line in content.decode("utf-8", "replace").splitlines():
        tokens = line.split()
        if with_player:
            if not tokens or not tokens[0].isdigit():
                return False
            tokens = tokens[1:]
        if pose_fields(tokens) is None:
            return False
    return True


def json_line(content):
    if not content.endswith(b"\n"):
        return False
    try:
        json.loads(content)
    except ValueError:
        return False
    return True


# What a whole file of each name holds. Files the programs write and this table does not know are
# reported, so the table grows with the exchange catalogue.
WHOLE = {
    "status.json": json_line,
    "network-lobby.json": json_line,
    "remote-poses.tsv": lambda c: pose_lines(c, True),
    "local-pose.tsv": lambda c: pose_lines(c, False) and c.count(b"\n") == 1,
    "remote-owners.tsv": lambda c: c == b"" or (c.startswith(b"owners-v1\n") and whole_lines(c)),
    "assigned-member.txt": lambda c: c == b"" or c.isdigit(),
    "identity.txt": lambda c: 16 <= len(c) <= 256,
    "native-status.txt": lambda c: c.endswith(b"\n"),
    "clan-roster.tsv": whole_lines,
    "clock-control.tsv": whole_lines,
    "remote-meteor-sites.tsv": whole_lines,
    "remote-nameplates.tsv": whole_lines,
    "local-avatar.bin": is_trb1,
}
# Written by this test or outside both programs, appended to, or record streams checked elsewhere.
NOT_CHECKED = {"bridge.log", "world-base.txt", "stop.request", "remote-animal-states.bin",
               "remote-presentation.bin", "presentation.log", "client-errors.log"}

# A temporary of either program ("<name>.tmp.<pid>.<16 hex digits>"), or this test's own.
TEMPORARY = re.compile(r"\.(tmp|native-tmp)\.\d+\.[0-9a-f]{16}$|\.fault-tmp$")


def torn_files(player):
    torn = []
    for name in sorted(os.listdir(player.run_dir)):
        if name in NOT_CHECKED or TEMPORARY.search(name):
            continue
        with open(player.file(name), "rb") as f:
            content = f.read()
        if name.startswith("remote-avatar-") and name.endswith(".bin"):
            whole = is_trb1(content)
        elif name in WHOLE:
            whole = WHOLE[name](content)
        else:
            print(f"  {name}: no check for this file yet ({len(content)} bytes)")
            continue
        if not whole:
            torn.append(f"{name} ({len(content)} bytes: {content[:80]!r})")
    return torn


def round_of(args, number):
    with FaultSession(args, players=2) as fault:
        session = fault.session
        fault.wait_seated()
        fault.run_for(1.0 + fault.random.uniform(*KILL_AFTER_SECONDS))
        bridge_of = session.players[number % 2]
        game_of = session.players[(number + 1) % 2]
        os.killpg(bridge_of.bridge.process.pid, signal.SIGKILL)
        os.killpg(game_of.game.process.pid, signal.SIGKILL)
        bridge_of.bridge.process.wait()
        game_of.game.process.wait()
        print(f"round {number}: killed player {bridge_of.index}'s bridge and player {game_of.index}'s game")
        torn = []
        for p in session.players:
            torn += [f"player {p.index}: {t}" for t in torn_files(p)]
        if torn:
            raise Failed("torn files: " + "; ".join(torn))


def test(args):
    for number in range(ROUNDS):
        round_of(args, number)


if __name__ == "__main__":
    run(test, __doc__)
