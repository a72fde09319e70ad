"""What a working session must show: every player seated in a member of its own, every game showing
every other player as a puppet that follows it, every process ending cleanly, and the shared world
(clock, sleep, meteor sites, the host's bot) kept as shared_world says."""

from . import shared_world
from .processes import HOST_MEMBER

# A standing puppet must be this close to its player's real position.
STANDING_TOLERANCE = 1.0
# What the cadences allow while walking: game full cycle 50 ms, file worker 20 ms plus its work on
# both sides, bridge file pick-up 50 ms and remote write 50 ms, the puppet's 100 ms interpolation,
# plus a frame and the report's own granularity: about 0.45 s. The bound leaves room for a loaded
# machine.
WALKING_LAG_SECONDS = 0.75


def seat_failures(figures):
    failures = []
    seats = {}
    for p in figures["per_player"]:
        seat = p["seat"]
        if seat is None:
            failures.append(f"player {p['index']} never played a member")
        elif p["role"] == "client" and seat == HOST_MEMBER:
            failures.append(f"player {p['index']} plays the host's member {seat}")
        elif seat in seats:
            failures.append(f"players {seats[seat]} and {p['index']} both play member {seat}")
        else:
            seats[seat] = p["index"]
    return failures


def puppet_failures(figures, speed):
    failures = []
    bound = speed * WALKING_LAG_SECONDS
    for p in figures["per_player"]:
        for observer, error in p["puppet_error"].items():
            where = f"player {p['index']}'s puppet on player {observer}'s game"
            walking, standing = error["walking"], error["standing"]
            if standing["samples"] == 0:
                failures.append(f"{where}: never seen while its player stood")
            elif standing["worst"] > STANDING_TOLERANCE:
                failures.append(f"{where}: stood {standing['worst']:.2f} units from its player")
            if walking["samples"] == 0:
                failures.append(f"{where}: never seen while its player walked")
            elif walking["worst"] > bound:
                failures.append(f"{where}: lagged {walking['worst']:.1f} units while walking (bound {bound:.0f})")
    return failures


def session_failures(session, figures):
    return (seat_failures(figures) + puppet_failures(figures, session.speed) + session.exit_failures()
            + shared_world.failures(session, figures["shared_world"]))
