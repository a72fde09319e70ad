"""The session while it plays: on a terminal one table, a row per player, redrawn in place; elsewhere
(a log, a test) the same figures as plain lines now and then."""

import sys

from .tracks import distance, percentile

# How often the table is redrawn on a terminal, and how often lines are printed elsewhere.
TERMINAL_PERIOD = 0.5
LOG_PERIOD = 5.0
# The latency shown is that of the poses written in this many last seconds.
LATENCY_WINDOW_SECONDS = 5.0


def _cell(value, width):
    text = str(value)
    return text[:width].ljust(width)


class LiveView:
    def __init__(self, session, watch=None, out=sys.stdout, terminal=None):
        self.session = session
        self.watch = watch
        self.out = out
        self.terminal = out.isatty() if terminal is None else terminal
        self.period = TERMINAL_PERIOD if self.terminal else LOG_PERIOD
        self.drawn_lines = 0
        self.next_at = None

    def figures(self, now):
        """Per player: index, role, seat, state, its puppets' current error (mean and worst over the
        other games), the median latency of its recent poses to every other game, bytes/s up and down."""
        s = self.session
        positions = {}
        for p in s.players:
            latest = p.game.latest()
            if latest and latest[1]["phase"] == "active":
                positions[p.index] = (latest[1]["member"], latest[1]["position"])
        rows = []
        for p in s.players:
            latest = p.game.latest()
            status = p.status()
            game_phase = latest[1]["phase"] if latest else "-"
            state = game_phase if status.get("phase") in (None, "connected") else status["phase"]
            gaps = []
            if p.index in positions:
                member, real = positions[p.index]
                for observer in s.players:
                    other = observer.game.latest()
                    shown = other[1]["members"].get(member) if other and observer is not p else None
                    if shown is not None:
                        gaps.append(distance(shown, real))
            latencies = []
            number = p.player_number()
            if self.watch is not None and number:
                for observer in s.players:
                    if observer is not p:
                        latencies += self.watch.latencies(observer.index, p.index, number,
                                                          now - LATENCY_WINDOW_SECONDS)
            rows.append({
                "player": p.index, "role": p.role, "seat": positions.get(p.index, ("-",))[0], "state": state,
                "error_mean": sum(gaps) / len(gaps) if gaps else None, "error_worst": max(gaps, default=None),
                "latency_ms": percentile(latencies, 0.5) if latencies else None,
                "up": status.get("tx_bytes_per_second") if status else None,
                "down": status.get("rx_bytes_per_second") if status else None})
        return rows

    def header(self, elapsed):
        s = self.session
        text = f"Tirramund Co-op: {len(s.players)} players, {elapsed:5.1f} s of {s.seconds:g} s, port {s.port}"
        return text + (f", {s.loss * 100:g} % loss" if s.loss else "")

    def rows(self, now, elapsed):
        rows = [self.header(elapsed),
                "player       seat  state       puppet error  latency   up B/s  down B/s"]
        for f in self.figures(now):
            error = "-" if f["error_mean"] is None else f"{f['error_mean']:.1f} / {f['error_worst']:.1f}"
            rows.append(" ".join([
                _cell(f"{f['player']} {f['role']}", 12), _cell(f["seat"], 5), _cell(f["state"], 11),
                _cell(error, 13), _cell("-" if f["latency_ms"] is None else f"{f['latency_ms']:.0f} ms", 9),
                _cell("-" if f["up"] is None else f"{f['up']:.0f}", 7),
                "-" if f["down"] is None else f"{f['down']:.0f}"]))
        return rows

    def lines(self, now, elapsed):
        lines = []
        for f in self.figures(now):
            error = "-" if f["error_mean"] is None else f"{f['error_mean']:.1f}/{f['error_worst']:.1f}"
            latency = "-" if f["latency_ms"] is None else f"{f['latency_ms']:.0f} ms"
            up = "-" if f["up"] is None else f"{f['up']:.0f}"
            down = "-" if f["down"] is None else f"{f['down']:.0f}"
            lines.append(f"[{elapsed:5.1f}s] player {f['player']} {f['role']} seat {f['seat']} {f['state']}: "
                         f"puppet error {error}, latency {latency}, {up} B/s up, {down} B/s down")
        return lines

    def update(self, now, elapsed):
        if self.next_at is not None and now < self.next_at:
            return
        self.next_at = now + self.period
        if self.terminal:
            rows = self.rows(now, elapsed)
            if self.drawn_lines:
                self.out.write(f"\x1b[{self.drawn_lines}F\x1b[J")
            self.out.write("\n".join(rows) + "\n")
            self.drawn_lines = len(rows)
        else:
            self.out.write("\n".join(self.lines(now, elapsed)) + "\n")
        self.out.flush()
