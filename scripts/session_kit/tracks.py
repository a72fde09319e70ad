"""What the games reported, as tracks: each player's real positions and, on every other game, where
that player's puppet stood at the same instant."""

import bisect
import math


def parse_report(line):
    """A game's `report` line as a dict, None when it does not parse."""
    words = line.split()
    if len(words) < 8:
        return None
    try:
        report = {
            "frame": int(words[1]),
            "phase": words[2],
            "member": int(words[3]),
            "position": (float(words[4]), float(words[5]), float(words[6])),
            "walking": words[7] == "1",
            "members": {},
        }
        for word in words[8:]:
            member, xyz = word.split(":")
            report["members"][int(member)] = tuple(float(v) for v in xyz.split(","))
    except ValueError:
        return None
    return report


def distance(a, b):
    return sum((p - q) ** 2 for p, q in zip(a, b)) ** 0.5


class RealTrack:
    """A player's own positions while it played one member, as its game reported them."""

    def __init__(self, history):
        self.samples = [(t, r["member"], r["position"], r["walking"]) for t, r in history if r["phase"] == "active"]
        self.times = [s[0] for s in self.samples]

    def at(self, when):
        """(member, position, walking) interpolated at a time between two reports of the same member;
        None outside the track or across a change of member."""
        i = bisect.bisect_left(self.times, when)
        if i == 0 or i >= len(self.samples):
            if i < len(self.samples) and self.times[i] == when:
                _, member, position, walking = self.samples[i]
                return member, position, walking
            return None
        t0, m0, p0, w0 = self.samples[i - 1]
        t1, m1, p1, w1 = self.samples[i]
        if m0 != m1:
            return None
        f = 0.0 if t1 == t0 else (when - t0) / (t1 - t0)
        return m0, tuple(a + (b - a) * f for a, b in zip(p0, p1)), w0 or w1

    def stood_since(self, when):
        """How long the player had stood still (not walking, same place) at a time."""
        i = bisect.bisect_right(self.times, when)
        still_from = None
        last = None
        for t, _, position, walking in self.samples[:i]:
            if walking or (last is not None and distance(last, position) > 0.001):
                still_from = None
            elif still_from is None:
                still_from = t
            last = position
        return 0.0 if still_from is None else when - still_from

    def members(self):
        return sorted({s[1] for s in self.samples})


class PuppetTrack:
    """One player's puppet as one other game showed it, compared sample by sample with the player's
    real position at the same instant."""

    def __init__(self, walker, observer, real, observed_history, settle_seconds):
        self.walker = walker
        self.observer = observer
        self.points = []    # (time, puppet position)
        self.errors = []    # distance to the real position, every compared sample
        self.error_series = []  # (time, distance)
        self.walking_errors = []
        self.standing_errors = []
        for when, report in observed_history:
            if report["phase"] != "active":
                continue
            real_now = real.at(when)
            if real_now is None:
                continue
            member, position, _ = real_now
            if member == report["member"] or member not in report["members"]:
                continue
            puppet = report["members"][member]
            gap = distance(puppet, position)
            self.points.append((when, puppet))
            self.errors.append(gap)
            self.error_series.append((when, gap))
            # The sample counts as standing once the player stood still long enough for the puppet
            # to have caught up; interpolating the stretch between a standing report and a walking
            # one is taken as walking, as the player may have set off anywhere inside it.
            if real.stood_since(when) >= settle_seconds:
                self.standing_errors.append(gap)
            else:
                self.walking_errors.append(gap)

    def figures(self):
        def summary(values):
            if not values:
                return {"samples": 0, "mean": None, "worst": None}
            return {"samples": len(values), "mean": sum(values) / len(values), "worst": max(values)}

        return {"all": summary(self.errors), "walking": summary(self.walking_errors),
                "standing": summary(self.standing_errors)}


def percentile(values, fraction):
    """The value at a fraction of the sorted values (nearest rank); None for no values."""
    if not values:
        return None
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, math.ceil(fraction * len(ordered)) - 1))
    return ordered[rank]
