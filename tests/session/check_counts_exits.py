#!/usr/bin/env python3
"""scripts/session --check counts every process's exit: in a two-player session whose puppets have
converged, the client's bridge is killed with SIGKILL and the host's game crashes (SIGSEGV); the
session's failures must name both, while the host's bridge (which saw its game go) and the client's
game, which ended normally, are not named."""

import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "scripts"))

from session_kit import checks, figures  # noqa: E402
from session_kit.processes import Session, find_build  # noqa: E402

SEATING_SECONDS = 40.0


def main():
    build = find_build(sys.argv[sys.argv.index("--build-dir") + 1])
    root = tempfile.mkdtemp(prefix="tirramund-check-")
    session = Session(build, root, players=2, seconds=10)
    host, client = session.players
    try:
        session.start()
        deadline = time.monotonic() + SEATING_SECONDS
        while not (host.game.played() and client.game.played() and client.status().get("connected")):
            if time.monotonic() > deadline:
                print("FAILED: the players were not seated")
                return 1
            time.sleep(0.1)
            session.poll()
        time.sleep(2.0)
        os.killpg(client.bridge.process.pid, signal.SIGKILL)
        os.killpg(host.game.process.pid, signal.SIGSEGV)
        while client.game.process.poll() is None:
            time.sleep(0.1)
            session.poll()
    finally:
        session.stop()
    failures = checks.session_failures(session, figures.build(session, None))
    print("\n".join("failure: " + f for f in failures))
    expected = ["player 2 (client)'s bridge: killed by SIGKILL", "player 1 (host)'s game: killed by SIGSEGV"]
    unexpected = ["player 1 (host)'s bridge", "player 2 (client)'s game"]
    missing = [e for e in expected if e not in failures]
    wrong = [f for f in failures if f.startswith(tuple(unexpected))]
    shutil.rmtree(root, ignore_errors=True)
    if missing or wrong:
        print(f"FAILED: missing {missing}, named wrongly {wrong}")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
