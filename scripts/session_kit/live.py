"""A compact view of the session while it plays: one table, redrawn in place on a terminal; elsewhere
(a log, a test) one short line now and then."""

import sys

from .tracks import distance

# How often the table is redrawn on a terminal, and how often a line is printed elsewhere.
TERMINAL_PERIOD = 0.5
LOG_PERIOD = 5.0


def _cell(value, width):
    text = str(value)
    return text[:width].ljust(width)


class LiveView:
    def __init__(self, session, out=sys.stdout, terminal=None):
        self.session = session
        self.out = out
        self.terminal = out.isatty() if terminal is None else terminal
        self.period = TERMINAL_PERIOD if self.terminal else LOG_PERIOD
        self.drawn_lines = 0
        self.next_at = None

    def rows(self, elapsed):
        s = self.session
        header = f"Tirramund Co-op: {len(s.players)} players, {elapsed:5.1f} s of {s.seconds:g} s, port {s.port}"
        if s.loss:
            header += f", {s.loss * 100:g} % loss"
        observers = " ".join(f"on{p.index:<4}" for p in s.players)
        rows = [header,
                "player       seat  game        position      bridge     #   sent  recv  up B/s down B/s  "
                "puppet gap " + observers]
        positions = {}
        for p in s.players:
            latest = p.game.latest()
            if latest and latest[1]["phase"] == "active":
                positions[p.index] = (latest[1]["member"], latest[1]["position"])
        for p in s.players:
            latest = p.game.latest()
            phase = latest[1]["phase"] if latest else "-"
            seat = positions.get(p.index, ("-",))[0]
            where = "-"
            if latest:
                x, y, _ = latest[1]["position"]
                where = f"{x:5.0f},{y:5.0f}" + ("*" if latest[1]["walking"] else " ")
            status = p.status()
            gaps = []
            for observer in s.players:
                other = observer.game.latest()
                if observer is p or p.index not in positions or not other:
                    gaps.append("-".ljust(6))
                    continue
                member, real = positions[p.index]
                shown = other[1]["members"].get(member)
                gaps.append(_cell("-" if shown is None else f"{distance(shown, real):.1f}", 6))
            rows.append(" ".join([
                _cell(f"{p.index} {p.role}", 12), _cell(seat, 5), _cell(phase, 11), _cell(where, 13),
                _cell(status.get("phase", "-"), 10), _cell(status.get("player", "-"), 3),
                _cell(status.get("sent", "-"), 5), _cell(status.get("received", "-"), 5),
                _cell(f"{status.get('tx_bytes_per_second', 0):.0f}" if status else "-", 7),
                _cell(f"{status.get('rx_bytes_per_second', 0):.0f}" if status else "-", 9),
                "           " + " ".join(gaps)]).rstrip())
        return rows

    def line(self, elapsed):
        parts = []
        for p in self.session.players:
            latest = p.game.latest()
            phase = latest[1]["phase"] if latest else "-"
            member = latest[1]["member"] if latest and phase == "active" else "-"
            status = p.status()
            parts.append(f"player {p.index} {phase} member {member} bridge {status.get('phase', '-')} "
                         f"sent {status.get('sent', '-')} received {status.get('received', '-')}")
        return f"[{elapsed:5.1f}s] " + "; ".join(parts)

    def update(self, now, elapsed):
        if self.next_at is not None and now < self.next_at:
            return
        self.next_at = now + self.period
        rows = self.rows(elapsed)
        if self.terminal:
            if self.drawn_lines:
                self.out.write(f"\x1b[{self.drawn_lines}F\x1b[J")
            self.out.write("\n".join(rows) + "\n")
            self.drawn_lines = len(rows)
        else:
            self.out.write(self.line(elapsed) + "\n")
        self.out.flush()
