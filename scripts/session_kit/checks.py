"""What a working session must show: every player seated in a member of its own, every game showing
every other player as a puppet that follows it, every process ending cleanly, and the shared world
(clock, sleep, meteor sites, the host's bot) kept as shared_world says, a fight and a recruitment
ending the same way in every game, and what every member holds as equipment says."""

from . import equipment, presentation, shared_world
from .processes import HOST_MEMBER

# A standing puppet must be this close to its player's real position.
STANDING_TOLERANCE = 1.0
# A walking puppet must stay within this many seconds of walking behind its player. The cadences
# allow about 0.45 s (game full cycle 50 ms, file worker 20 ms on both sides, bridge pick-up and
# remote write 50 ms each, the puppet's 100 ms interpolation, a frame and the report's own
# granularity); the summary and bench/session report what it really is. A puppet that stops
# following is caught by the standing check as soon as its player stops; this bound only catches
# one that runs off elsewhere, with room for a machine so loaded that a bridge stalls for seconds.
WALKING_LAG_SECONDS = 4.0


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


def _piece_texts(player, name):
    return [piece["text"] for piece in player["pieces"] if piece["piece"] == name]


def combat_failures(figures):
    """The host's animal attacked a client's character: every game must end that fight the same way
    (the member's last "<member> health=<h> wounds=<w>")."""
    failures = []
    players = figures["per_player"]
    host = next((p for p in players if p["role"] == "host"), None)
    attacks = [t.split()[1] for t in _piece_texts(host, "fight") if t.startswith("attack ")] if host else []
    if not attacks:
        failures.append("the host's animal never attacked a client's character")
    for member in attacks[:1]:
        ends = {}
        for p in players:
            seen = [t for t in _piece_texts(p, "fight") if t.startswith(member + " ")]
            ends[p["index"]] = seen[-1] if seen else None
        if len(set(ends.values())) != 1 or None in ends.values():
            failures.append(f"the fight with member {member} ended differently: " +
                            ", ".join(f"player {i}: {e or 'nothing seen'}" for i, e in sorted(ends.items())))
    return failures


def recruitment_failures(figures):
    """The outsider the first client recruited must have joined in every game."""
    return [f"player {p['index']}'s game never saw the recruited outsider join the clan"
            for p in figures["per_player"] if not any(t.endswith(" joined") for t in _piece_texts(p, "recruit"))]


def by_check(session, figures):
    """Every check by name with what it found wrong (empty: passed), in the summary's order."""
    shared = figures["shared_world"]
    return ([("seats", seat_failures(figures)), ("puppets", puppet_failures(figures, session.speed)),
             ("processes", session.exit_failures())]
            + [(name, check(session, shared)) for name, check in shared_world.CHECKS]
            + [("bones", presentation.bone_failures(figures["presentation"])),
               ("sounds", presentation.sound_failures(figures["presentation"])),
               ("equipment", equipment.failures(figures)), ("combat", combat_failures(figures)),
               ("recruitment", recruitment_failures(figures))])


def session_failures(session, figures):
    return [f for _, found in by_check(session, figures) for f in found]
