#!/usr/bin/env python3
"""Truncated or garbage exchange files on both sides: while a host and a client play, every file
either program reads in the other's place (the bridge's local-* and native files, the module's
remote-* and lobby files) is replaced again and again with garbage: random bytes, a truncated or
bit-flipped copy of what it held, an oversized file, lines with fields out of range. Sometimes the
file is rewritten in place rather than renamed over, so a reader may see it half written. Neither
program crashes or stops, the client stays connected, and every process ends cleanly. (Whether poses
flow again at once afterwards is printed, not required: a garbage pose line that happens to parse
with a larger sequence number rightly holds back the real ones until they catch up.)"""

import os
import time

from fault_support import FaultSession, check, fail_on, read_file, run, write_whole

# Read by the bridge, written by the module or outside both programs.
BRIDGE_READS = ["local-pose.tsv", "local-avatar.bin", "local-presentation.bin", "native-status.txt",
                "clan-roster.tsv", "world-base.txt", "local-clock.tsv", "local-meteor-sites.tsv", "bots.tsv",
                "bootstrap-status.json", "launcher-error.txt"]
# Read by the module, written by the bridge or outside both programs.
MODULE_READS = ["remote-poses.tsv", "remote-avatar-{member}.bin", "remote-presentation.bin", "assigned-member.txt",
                "remote-owners.tsv", "remote-nameplates.tsv", "clock-control.tsv", "remote-meteor-sites.tsv",
                "remote-animal-states.bin", "presentation-ack.txt", "retired-items.bin", "bot-resources.tsv",
                "test-command.tsv"]
GARBAGE_SECONDS = 15.0
# One garbage write every this many seconds, on a file picked at random.
GARBAGE_PERIOD = 0.01
# Above every reader's cap (64 KiB is the largest).
OVERSIZED = 70_000
# Lines shaped like the files' own, with fields out of range or malformed.
BAD_LINES = [
    b"1\t11\t1e300\t0\t0\t0\t0\t0\t0\n",
    b"2\t4294967296\t0\t0\t0\t0\t0\t0\t0\n",
    b"0\t0\tnan\tinf\t-inf\t0\t0\t0\t0\n",
    b"1\t11\t0\t0\t0\t0\t0\t0\t999\t2\t-1\t9\t99\t99\t7\t100\t5\t5\n",
    b"+3\t-12\t1,5\t\t\t\n",
    b"11\t1\t1\t2\t0\t1\n11\t1\t1\t2\t0\t1\n",
    b"owners-v1\n-1\n99999999999999999999\n",
    b"\xff\xfe\x00\x00garbage\x00\n",
    b"TRB1" + b"\xff" * 58,
    b"TRG3" + b"\x01" * 13,
    b"999999999999999999999999",
    b"\n\n\n\t\t\t",
]


def garbage(random, current):
    kind = random.randrange(7)
    if kind == 0:
        return random.randbytes(random.randint(0, 300))
    if kind == 1:
        return current[:random.randint(0, max(0, len(current) - 1))]
    if kind == 2 and current:
        flipped = bytearray(current)
        for _ in range(random.randint(1, 4)):
            flipped[random.randrange(len(flipped))] ^= 1 << random.randrange(8)
        return bytes(flipped)
    if kind == 3:
        return random.randbytes(OVERSIZED) if random.random() < 0.5 else b"1\t" * (OVERSIZED // 2)
    if kind == 4:
        return b""
    return random.choice(BAD_LINES) * random.randint(1, 300)


def write_in_place(path, content, random):
    """Rewrites a file in place in two steps, so a reader may find it truncated or half written."""
    with open(path, "wb") as f:
        half = random.randint(0, len(content))
        f.write(content[:half])
        f.flush()
        time.sleep(0.001)
        f.write(content[half:])


def test(args):
    with FaultSession(args, players=2) as fault:
        session = fault.session
        fault.wait_seated()
        fault.run_for(1.0)
        members = [p.game.played() for p in session.players]
        targets = []
        for p in session.players:
            for name in BRIDGE_READS + MODULE_READS:
                for member in (members if "{member}" in name else [None]):
                    targets.append((p, name.format(member=member)))
        # Files no running program writes again on its own are put back afterwards.
        originals = {(p.index, name): read_file(p, name) for p, name in targets
                     if os.path.exists(p.file(name))}
        next_write = [0.0]
        writes = [0]

        def spoil():
            now = time.monotonic()
            while next_write[0] <= now:
                next_write[0] = max(next_write[0], now - 1.0) + GARBAGE_PERIOD
                player, name = fault.random.choice(targets)
                content = garbage(fault.random, read_file(player, name, OVERSIZED))
                try:
                    if fault.random.random() < 0.3:
                        write_in_place(player.file(name), content, fault.random)
                    else:
                        write_whole(player.file(name), content)
                    writes[0] += 1
                except OSError:
                    pass
            for p in session.players:
                for process, what in ((p.game.process, "game"), (p.bridge.process, "bridge")):
                    check(process.poll() is None,
                          f"player {p.index}'s {what} ended under garbage: exit {process.returncode}")

        fault.run_for(GARBAGE_SECONDS, spoil)
        print(f"{writes[0]} garbage writes over {GARBAGE_SECONDS:g} s on {len(targets)} files")
        for p, name in targets:
            key = (p.index, name)
            if key in originals:
                write_whole(p.file(name), originals[key])
            elif os.path.exists(p.file(name)):
                os.remove(p.file(name))
        fault.run_for(4.0)
        since = time.monotonic() - 2.0
        for p in session.players:
            check(p.status().get("connected"), f"player {p.index}'s bridge is no longer connected")
            print(f"player {p.index}: {fault.arrivals(p, since)} poses arrived in the last 2 s; native status "
                  f"'{p.native_text.splitlines()[0] if p.native_text else '-'}', bridge {p.status().get('phase')}; "
                  f"native errors seen: {p.native_errors[:3]}")
        fault.end_games()
    failures = fault.session.exit_failures()
    fail_on(failures)


if __name__ == "__main__":
    run(test, __doc__)
