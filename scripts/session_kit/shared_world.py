"""What the players share beyond their poses, from the games' pieces and the host bridge's log: the
world clocks side by side, the shared sleep (nobody asleep before the host's bridge reported
everyone's consent, everyone awake again together), the meteor sites, and the host's bot."""

import math

from .processes import HOST_MEMBER, read_text

# A client's clock may stand this far from the host's at the same instant: the correction's
# tolerance (15 units), plus what the host's clock moves while its line travels (under 2 s at one
# unit a second) and the pieces' one-second sampling.
CLOCK_BOUND_UNITS = 15 + 3
# Clock samples this soon after a player arrived, or near anyone's sleep, are not compared: the
# correction needs a host clock line first, and a sleeping clock runs sixty times as fast.
CLOCK_SETTLE_SECONDS = 3.0
# Everyone wakes up within this of each other: the host's wake-up reaches a client's control record
# within a bridge pass, a snapshot and a clock step.
WAKE_TOGETHER_SECONDS = 2.5
# The host's bot walks after the host's character: some time in the last part of the session it
# stands at most this far from it, having left where it stood.
BOT_NEAR_UNITS = 350.0
BOT_MOVED_UNITS = 200.0
BOT = 16


def _pieces(player, name):
    return [(t, text) for t, piece, text in player.game.pieces if piece == name]


def consent_times(session):
    """Monotonic seconds at which the host's bridge logged everyone's consent to sleep."""
    times = []
    for line in read_text(session.host.file("bridge.log"), 1 << 20).splitlines():
        ms, _, text = line.partition(" ")
        if text == "sleep_consent_all" and ms.isdigit():
            times.append(int(ms) / 1000.0)
    return times


def _clock_samples(player):
    samples = []
    for t, text in _pieces(player, "clock"):
        parts = text.split()
        if len(parts) == 2 and parts[0].isdigit():
            samples.append((t, int(parts[0]), parts[1] == "1"))
    return samples


def _sleep_events(player):
    events = {}
    for t, text in _pieces(player, "sleep"):
        word = text.split(" ", 1)[0]
        events.setdefault(word, []).append(t)
    return events


def _interpolate(samples, t):
    for (t0, v0, _), (t1, v1, _) in zip(samples, samples[1:]):
        if t0 <= t <= t1 and t1 > t0:
            return v0 + (v1 - v0) * (t - t0) / (t1 - t0)
    return None


def _bot_track(session):
    """(time, bot's distance from the host's character, bot's distance from where it first stood)."""
    track, first = [], None
    for t, report in session.host.game.history():
        members = report.get("members", {})
        if BOT not in members or HOST_MEMBER not in members:
            continue
        bx, by = members[BOT][0], members[BOT][1]
        hx, hy = members[HOST_MEMBER][0], members[HOST_MEMBER][1]
        first = first or (bx, by)
        track.append((t, math.hypot(bx - hx, by - hy), math.hypot(bx - first[0], by - first[1])))
    return track


def build(session):
    began = session.began or 0.0
    consent = consent_times(session)
    host_clock = _clock_samples(session.host)
    sleep_windows = []
    players = {}
    for player in session.players:
        events = _sleep_events(player)
        samples = _clock_samples(player)
        players[player.index] = {"clock": samples, "sleep": events}
        asleep, awake = events.get("asleep", []), events.get("awake", [])
        for start in asleep:
            end = next((t for t in awake if t >= start), None)
            sleep_windows.append((start, end if end is not None else math.inf))
    comparisons = {}
    for player in session.clients:
        samples = players[player.index]["clock"]
        if not samples:
            comparisons[player.index] = {"samples": 0, "worst": None}
            continue
        settled = samples[0][0] + CLOCK_SETTLE_SECONDS
        worst, count = 0.0, 0
        for t, value, _ in samples:
            if t < settled or any(a - CLOCK_SETTLE_SECONDS <= t <= b + CLOCK_SETTLE_SECONDS for a, b in sleep_windows):
                continue
            host_value = _interpolate(host_clock, t)
            if host_value is None:
                continue
            worst = max(worst, abs(value - host_value))
            count += 1
        comparisons[player.index] = {"samples": count, "worst": round(worst, 1) if count else None}
    bot = _bot_track(session)
    last_part = [d for t, d, _ in bot if t >= (bot[-1][0] - 5.0 if bot else 0)]
    return {
        "consent_at": [round(t - began, 2) for t in consent],
        "clocks": {str(i): [(round(t - began, 2), v, s) for t, v, s in p["clock"]] for i, p in players.items()},
        "sleep": {str(i): {word: [round(t - began, 2) for t in times] for word, times in p["sleep"].items()}
                  for i, p in players.items()},
        "client_clock_error": {str(i): c for i, c in comparisons.items()},
        "meteors": {str(p.index): [text for _, text in _pieces(p, "meteors")] for p in session.players},
        "bot": {"states": [text for _, text in _pieces(session.host, "bot")],
                "closest_late": round(min(last_part), 1) if last_part else None,
                "moved": round(max((m for _, _, m in bot), default=0.0), 1)},
        "_consent": consent,
        "_sleep": {i: p["sleep"] for i, p in players.items()},
    }


def sleep_failures(session, shared):
    found = []
    consent = shared["_consent"]
    wakes = []
    for player in session.players:
        events = shared["_sleep"][player.index]
        who = f"player {player.label}"
        if "in_bed" not in events:
            found.append(f"{who} never lay down in a bed")
            continue
        asleep = events.get("asleep", [])
        if not asleep:
            found.append(f"{who} never slept")
            continue
        if not consent or asleep[0] < consent[0]:
            found.append(f"{who} slept before the host's bridge reported everyone's consent")
        awake = [t for t in events.get("awake", []) if t >= asleep[0]]
        if not awake:
            found.append(f"{who} never woke up")
        else:
            wakes.append(awake[0])
    if len(wakes) == len(session.players) and max(wakes) - min(wakes) > WAKE_TOGETHER_SECONDS:
        found.append(f"the players woke {max(wakes) - min(wakes):.1f} s apart")
    return found


def clock_failures(session, shared):
    found = []
    for index, error in shared["client_clock_error"].items():
        if not error["samples"]:
            found.append(f"player {index}'s clock was never compared with the host's")
        elif error["worst"] > CLOCK_BOUND_UNITS:
            found.append(f"player {index}'s clock stood {error['worst']} units from the host's")
    return found


def meteor_failures(session, shared):
    found = []
    host_sites = shared["meteors"][str(session.host.index)]
    if not host_sites or host_sites[-1] == host_sites[0]:
        found.append("no meteor site changed in the host's world")
    else:
        for player in session.clients:
            sites = shared["meteors"][str(player.index)]
            if not sites or sites[-1] != host_sites[-1]:
                found.append(f"player {player.label}'s meteor sites ended as {sites[-1] if sites else '-'}, "
                             f"the host's as {host_sites[-1]}")
    return found


def bot_failures(session, shared):
    bot = shared["bot"]
    if f"{BOT} following" not in bot["states"]:
        return [f"the host's bot {BOT} never followed ({' '.join(bot['states']) or 'no state'})"]
    if bot["moved"] < BOT_MOVED_UNITS or bot["closest_late"] is None or bot["closest_late"] > BOT_NEAR_UNITS:
        return [f"the host's bot moved {bot['moved']} units and came no closer than {bot['closest_late']} "
                "units to the host's character late in the session"]
    return []


# The shared world's checks by name, in the order the summary shows them.
CHECKS = (("clock", clock_failures), ("sleep", sleep_failures), ("meteors", meteor_failures),
          ("bots", bot_failures))


def failures(session, shared):
    return [f for _, check in CHECKS for f in check(session, shared)]
