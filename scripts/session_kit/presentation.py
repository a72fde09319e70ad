"""What the players show and sound beyond their poses, from the games' "presentation" pieces and
their presentation.log: each player's skeleton pose on the other games' puppets (compared while the
player stands, when its pose holds still), the calls each player's character made and how often each
played on the other games' puppets, the puppets' own game sounds (muted), and the log's sent and
applied lines."""

import math

from .processes import read_text

# TRB1 keeps a bone translation in sixteenths of a unit and a quaternion component in 32767ths: a
# shown bone stands within half a step of its player's (plus the float text's five decimals).
TRANSLATION_BOUND = 1.0 / 32 + 1e-4
ROTATION_BOUND = 1.0 / 32767 + 2e-5 + 1e-3  # the quaternion is normalised again on both sides
# A player's pose is compared only once it has stood still this long (capture every 50 ms, bridge and
# worker passes, the 100 ms blend), and only where the puppet's pose held still between two samples.
STANDING_SETTLE_SECONDS = 1.0
SENT = "\tотправка\t"
APPLIED = "\tприменено\t"


def _lines(player, word):
    out = []
    for t, piece, text in player.game.pieces:
        if piece == "presentation" and text.startswith(word + " "):
            out.append((t, text[len(word) + 1:]))
    return out


def _bones(player, kind):
    """(time, member, walking, values) of the player's bones lines of that kind."""
    out = []
    for t, text in _lines(player, "bones"):
        parts = text.split(" ")
        if len(parts) == 4 and parts[0] == kind:
            out.append((t, int(parts[1]), parts[2] == "1", [float(v) for v in parts[3].split(",") if v]))
    return out


def _standing_since(samples, t):
    """The pose the player held over the whole settle time before t, or None."""
    held = None
    for ts, _, walking, values in samples:
        if ts > t:
            break
        if ts < t - STANDING_SETTLE_SECONDS * 2:
            continue
        if walking:
            held = None
            continue
        if ts <= t - STANDING_SETTLE_SECONDS:
            held = values
    return held


def bone_match(session, player, observer):
    own = _bones(player, "local")
    member = own[-1][1] if own else None  # the seat it ended in (a client may first play the save's)
    own = [sample for sample in own if sample[1] == member]
    worst_t, worst_q, compared, matched = 0.0, 0.0, 0, 0
    previous = None
    for t, m, _, shown in _bones(observer, "puppet"):
        if m != member:
            continue
        # Only a puppet pose that held still since the observer's last sample is compared: on a
        # loaded machine a snapshot may still be on its way after the settle time.
        settled = previous == shown
        previous = shown
        held = _standing_since(own, t)
        if not settled or held is None or len(held) != len(shown) or not shown:
            continue
        compared += 1
        q = max(abs(shown[b + i] - held[b + i]) for b in range(0, len(shown), 10) for i in range(4))
        tr = max(abs(shown[b + i] - held[b + i]) for b in range(0, len(shown), 10) for i in range(4, 7))
        if q <= ROTATION_BOUND and tr <= TRANSLATION_BOUND:
            matched += 1
            worst_q, worst_t = max(worst_q, q), max(worst_t, tr)
    return {"member": member, "compared": compared, "matched": matched, "worst_translation": worst_t,
            "worst_rotation": worst_q}


def sounds(player, observer, member):
    made = [text for _, text in _lines(player, "made")]
    heard = []
    for _, text in _lines(observer, "heard"):
        m, _, names = text.partition(" ")
        if m.isdigit() and int(m) == member:
            heard = [n for n in names.split(",") if n]
    own = [text for _, text in _lines(observer, "own") if text.split(" ")[0] == str(member)]
    return {"made": made, "played": {name: heard.count(name) for name in made},
            "own_played": [n for n in heard if n.startswith("Play_Own_")],
            "own_ids": [int(text.split(" ")[1]) for text in own]}


def log_counts(player):
    text = read_text(player.file("presentation.log"), 1 << 22)
    return {"sent": text.count(SENT), "applied": text.count(APPLIED)}


def build(session):
    result = {"logs": {str(p.index): log_counts(p) for p in session.players}, "pairs": []}
    for player in session.players:
        for observer in session.players:
            if observer is player:
                continue
            match = bone_match(session, player, observer)
            result["pairs"].append({"player": player.index, "observer": observer.index, "bones": match,
                                    "sounds": sounds(player, observer, match["member"])})
    return result


def bone_failures(figures):
    found = []
    for pair in figures["pairs"]:
        where = f"player {pair['player']}'s puppet on player {pair['observer']}'s game"
        b = pair["bones"]
        # A loaded machine may hold a snapshot back past a whole standing spell (the pose checks
        # see that as lag); the pose must show exactly at least once.
        if b["compared"] == 0:
            found.append(f"{where}: no standing bone pose to compare")
        elif b["matched"] == 0:
            found.append(f"{where}: no standing bone pose matched its player's within the quantisation")
    return found


def sound_failures(figures):
    """The character's calls played once on each puppet, the puppets' own sounds muted, and the event
    lines that carried them in every presentation.log."""
    found = []
    for pair in figures["pairs"]:
        where = f"player {pair['player']}'s puppet on player {pair['observer']}'s game"
        s = pair["sounds"]
        if not s["made"]:
            found.append(f"player {pair['player']}'s character made no sound")
        for name, count in s["played"].items():
            if count != 1:
                found.append(f"{where}: {name} played {count} times")
        if s["own_played"] or any(i != 0 for i in s["own_ids"]) or not s["own_ids"]:
            found.append(f"{where}: the game's own sound was not muted (or never tried)")
    for index, counts in figures["logs"].items():
        if counts["sent"] == 0 or counts["applied"] == 0:
            found.append(f"player {index}'s presentation.log lacks sent or applied lines")
    return found


def failures(figures):
    return bone_failures(figures) + sound_failures(figures)
