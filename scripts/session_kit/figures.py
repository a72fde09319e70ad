"""The session's figures: built once at the end from what the games reported, what the bridges wrote
to their status and logs, and when each pose crossed from file to file; then shown as text, kept as
JSON and drawn as a picture of every track."""

import json
import os
import shutil
import subprocess

from . import presentation, shared_world
from .processes import exit_text, read_text
from .tracks import PuppetTrack, RealTrack, percentile

# The walker must have stood still this long before its puppet counts as standing (the walk stands
# 2.5 s between legs; the cadences need about 0.45 s, the rest is room for a loaded machine: on two
# cores shared with other work a bridge was seen to go 1.7 s between two passes, which at 1.5 s
# left a puppet standing 62 units short of its player until the pass came).
STANDING_SETTLE_SECONDS = 2.0
# Status counters that are gauges or rates rather than counts; they are not "counters that moved".
NOT_COUNTERS = {"player", "participants", "tx_bytes_per_second", "rx_bytes_per_second", "max_poll_gap_ms",
                "waiting_data_bytes", "minimum_packet_throttle"}
# bridge.log events of an ordinary session (a client that closes its connection in order leaves
# with code 0); every other line is a diagnostic.
ROUTINE_LOG_EVENTS = ("bridge_started ", "joined player=", "connected player=", "seat_assigned ", "seat_released ",
                      "sleep_consent_all",
                      "watched_game_exited exit_code=0x00000000", "bridge_stopped reason=game_exited",
                      "bridge_stopped reason=requested")
# At most this many diagnostics per player are kept (the rest are counted).
DIAGNOSTICS_KEPT = 40
COLOURS = ("#1f5fbf", "#c8341c", "#2b9a3e", "#8a4fc0")


def streaming_start(session):
    """When every player first played a member of its own (None if that never happened)."""
    first = []
    for player in session.players:
        times = [t for t, r in player.game.history() if r["phase"] == "active"]
        if not times:
            return None
        first.append(times[0])
    return max(first)


def seats_of(session):
    """Per player index, the member its own game last played."""
    seats = {}
    for player in session.players:
        members = [r["member"] for _, r in player.game.history() if r["phase"] == "active"]
        seats[player.index] = members[-1] if members else None
    return seats


def byte_rates(player, since):
    records = [(t, r) for t, r in player.status_history() if since is None or t >= since]
    if len(records) < 2:
        return {"up": None, "down": None, "seconds": 0.0}
    (t0, first), (t1, last) = records[0], records[-1]
    seconds = t1 - t0
    if seconds <= 0:
        return {"up": None, "down": None, "seconds": 0.0}
    return {"up": (last.get("tx_udp_bytes", 0) - first.get("tx_udp_bytes", 0)) / seconds,
            "down": (last.get("rx_udp_bytes", 0) - first.get("rx_udp_bytes", 0)) / seconds,
            "seconds": seconds}


def counters_moved(player):
    records = player.status_history()
    if not records:
        return {}
    last = records[-1][1]
    moved = {}
    for key, value in last.items():
        if key in NOT_COUNTERS or isinstance(value, bool) or not isinstance(value, int):
            continue
        if value:
            moved[key] = value
    return moved


def diagnostics(player, session):
    found = []
    for line in read_text(player.file("bridge.log"), 1 << 20).splitlines():
        text = line.split(" ", 1)[1] if " " in line else line
        orderly_leave = text.startswith("left player=") and " reason=enet_disconnect code=0 " in text
        if not text.startswith(ROUTINE_LOG_EVENTS) and not orderly_leave:
            found.append("bridge.log: " + text)
    if player.role == "host":
        found += ["client-errors.log: " + line for line in
                  read_text(player.file("client-errors.log"), 1 << 20).splitlines()]
    found += ["bridge output: " + line for line in
              read_text(player.run_dir + "-bridge.out", 1 << 20).splitlines() if line.strip()]
    found += ["native: " + line for line in player.native_errors]
    found += ["game said: " + line for line in player.game.errors]
    return found


def identity_refusals(player):
    """(count, seconds from the first refusal to the next welcome, or None) of identity_active."""
    first = None
    count = 0
    for line in read_text(player.file("bridge.log"), 1 << 20).splitlines():
        stamp, _, text = line.partition(" ")
        try:
            ms = int(stamp)
        except ValueError:
            continue
        if text.startswith("rejected reason=identity_active"):
            count += 1
            first = ms if first is None else first
        elif text.startswith("connected player=") and first is not None:
            return count, (ms - first) / 1000.0
    return count, None


def build(session, watch, failures=()):
    """Every figure of the session as one JSON-ready dict."""
    began = session.began or 0.0
    since = streaming_start(session)
    seats = seats_of(session)
    real = {p.index: RealTrack(p.game.history()) for p in session.players}
    players = []
    for player in session.players:
        number = player.player_number()
        entry = {
            "index": player.index,
            "role": player.role,
            "name": player.name,
            "player_number": number,
            "seat": seats[player.index],
            "members_played": real[player.index].members(),
            "game": {"exit": exit_text(player.game.process.returncode), "final": player.game.final},
            "bridge": {"exit": exit_text(player.bridge.process.returncode),
                       "earlier_processes": [exit_text(c) for c in player.bridge.ended]},
            "bytes_per_second": byte_rates(player, since),
            "puppet_error": {},
            "pose_latency_ms": {},
            "counters_moved": counters_moved(player),
            "pieces": [{"at": round(t - began, 2), "piece": name, "text": text}
                       for t, name, text in player.game.pieces],
        }
        count, wait = identity_refusals(player)
        if count:
            entry["identity_active"] = {"refusals": count, "seconds_until_welcomed": wait}
        for observer in session.players:
            if observer is player:
                continue
            track = PuppetTrack(player.index, observer.index, real[player.index], observer.game.history(),
                                STANDING_SETTLE_SECONDS)
            entry["puppet_error"][str(observer.index)] = track.figures()
            entry.setdefault("_tracks", {})[observer.index] = track.points
            entry.setdefault("_errors", {})[observer.index] = track.error_series
            if watch is not None and number:
                values = watch.latencies(observer.index, player.index, number, since)
                entry["pose_latency_ms"][str(observer.index)] = {
                    "poses": len(values), "median": percentile(values, 0.5), "p99": percentile(values, 0.99),
                    "max": max(values) if values else None}
        found = diagnostics(player, session)
        entry["diagnostics"] = found[:DIAGNOSTICS_KEPT]
        entry["diagnostics_not_kept"] = max(0, len(found) - DIAGNOSTICS_KEPT)
        entry["_real"] = [(s[0], s[1], s[2]) for s in real[player.index].samples]
        players.append(entry)
    return {
        "players": len(session.players),
        "seconds": session.seconds,
        "speed": session.speed,
        "loss": session.loss,
        "port": session.port,
        "streaming_from_seconds": None if since is None else round(since - began, 2),
        "per_player": players,
        "shared_world": shared_world.build(session),
        "presentation": presentation.build(session),
        "failures": list(failures),
    }


def _number(value, digits=1):
    return "-" if value is None else f"{value:.{digits}f}"


# Diagnostics shown in the summary (the rest are in summary.json).
DIAGNOSTICS_SHOWN = 6


def text(figures, checked, json_path=None, png_path=None):
    """The summary read at a glance: the players, a table of roads (the writer's puppet on the
    reader's game and its poses from file to file), one line per check, diagnostics when there are
    any, and where the rest is. checked: (name, what it found wrong) per check, in order."""
    failed = sum(1 for _, found in checked if found)
    verdict = "every check passed" if not failed else f"{failed} of {len(checked)} checks failed"
    lines = [f"session: {figures['players']} players, {figures['seconds']:g} s"
             + (f", {figures['loss'] * 100:g} % packet loss" if figures["loss"] else "") + f": {verdict}",
             "  player  role    seat  game       bridge     up B/s  down B/s"]
    for p in figures["per_player"]:
        rates = p["bytes_per_second"]
        seat = p["seat"] if p["seat"] is not None else "none"
        lines.append(f"  {p['index']:<6}  {p['role']:<6}  {seat!s:<4}  {p['game']['exit']:<9}  "
                     f"{p['bridge']['exit']:<9}  {_number(rates['up'], 0):>6}  {_number(rates['down'], 0):>8}")
    lines.append("  road (writer -> reader)  puppet error mean / worst  pose latency median / p99   poses")
    for p in figures["per_player"]:
        for observer, error in p["puppet_error"].items():
            latency = p["pose_latency_ms"].get(observer) or {}
            lines.append(f"  {p['index']} {p['role']:<6} -> {observer:<12}  {_number(error['all']['mean']):>9} / "
                         f"{_number(error['all']['worst']):<11}  {_number(latency.get('median')):>8} / "
                         f"{_number(latency.get('p99')):<6} ms  {latency.get('poses', '-'):>5}")
    for name, found in checked:
        reason = "pass" if not found else found[0] + (f" (and {len(found) - 1} more)" if len(found) > 1 else "")
        lines.append(f"  {name + ':':<13}{reason}")
    shown = [(p["index"], d) for p in figures["per_player"] for d in p["diagnostics"]]
    hidden = sum(p["diagnostics_not_kept"] for p in figures["per_player"]) + max(0, len(shown) - DIAGNOSTICS_SHOWN)
    if shown:
        lines.append("  diagnostics:")
        lines += [f"    player {index}: {d}" for index, d in shown[:DIAGNOSTICS_SHOWN]]
        if hidden:
            lines.append(f"    ... and {hidden} more in summary.json")
    if json_path or png_path:
        lines.append(f"  details: {json_path or '-'}; tracks: {png_path or 'not drawn'}")
    return "\n".join(lines)


def write_json(figures, path):
    public = dict(figures, per_player=[{k: v for k, v in p.items() if not k.startswith("_")}
                                       for p in figures["per_player"]])
    if "shared_world" in figures:
        public["shared_world"] = {k: v for k, v in figures["shared_world"].items() if not k.startswith("_")}
    with open(path, "w") as f:
        json.dump(public, f, indent=2)
        f.write("\n")


def _write_blocks(data_dir, name, columns, series_by_observer, line):
    """A gnuplot data file with one block (two blank lines apart) per observing game."""
    path = os.path.join(data_dir, name)
    with open(path, "w") as f:
        for observer, series in sorted(series_by_observer.items()):
            f.write(f"# on player {observer}'s game: {columns}\n")
            f.writelines(line(*sample) + "\n" for sample in series)
            f.write("\n\n")
    return path


def draw(figures, directory, name="tracks"):
    """One picture of the session, drawn by gnuplot into <directory>/<name>.png: above, each player's
    real track (wide, pale) with its puppets' tracks on the other games over it (dots); below, each
    puppet's distance from its player over time. Returns (path, None) or (None, the reason)."""
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        return None, "gnuplot is not installed"
    data_dir = os.path.join(directory, name + "-data")
    os.makedirs(data_dir, exist_ok=True)
    began = min((s[0] for p in figures["per_player"] for s in p["_real"]), default=0.0)
    tracks, errors = [], []
    for p in figures["per_player"]:
        colour = COLOURS[(p["index"] - 1) % len(COLOURS)]
        real_path = os.path.join(data_dir, f"player{p['index']}-real.dat")
        with open(real_path, "w") as f:
            f.writelines(f"{pos[0]:.2f} {pos[1]:.2f}\n" for _, member, pos in p["_real"] if member == p["seat"])
        tracks.append(f"'{real_path}' using 1:2 with lines lw 9 lc rgb '#a0{colour[1:]}' "
                      f"title \"player {p['index']} (member {p['seat']})\"")
        # Every puppet of this player in one file per figure, one block per observing game.
        puppet_path = _write_blocks(data_dir, f"player{p['index']}-puppets.dat", "time x y", p["_tracks"],
                                    lambda t, pos: f"{t - began:.3f} {pos[0]:.2f} {pos[1]:.2f}")
        tracks.append(f"'{puppet_path}' using 2:3 with points pt 7 ps 0.35 lc rgb '{colour}' "
                      "title '  its puppets on the other games'")
        error_path = _write_blocks(data_dir, f"player{p['index']}-error.dat", "time error", p["_errors"],
                                   lambda t, gap: f"{t - began:.3f} {gap:.3f}")
        errors.append(f"'{error_path}' using 1:2 with lines lw 1 lc rgb '{colour}' "
                      f"title \"player {p['index']}'s puppets\"")
    png = os.path.join(directory, name + ".png")
    script = "\n".join([
        "set terminal pngcairo size 1200,1100 font 'DejaVu Sans,11'",
        f"set output '{png}'",
        "set multiplot",
        "set origin 0,0.3", "set size 1,0.7",
        f"set title 'Tirramund Co-op, {figures['players']} players: real tracks and their puppets'",
        "set xlabel 'x (units)'", "set ylabel 'y (units)'",
        "set size ratio -1", "set grid", "set key outside right top",
        "plot " + ", \\\n     ".join(tracks),
        "set origin 0,0", "set size 1,0.3", "set size noratio",
        "set title 'distance from each puppet to its player at the same instant'",
        "set xlabel 'seconds'", "set ylabel 'units'", "set yrange [0:*]",
        "plot " + ", \\\n     ".join(errors),
        "unset multiplot", ""])
    script_path = os.path.join(data_dir, "tracks.gnuplot")
    with open(script_path, "w") as f:
        f.write(script)
    run = subprocess.run([gnuplot, script_path], capture_output=True, text=True)
    if run.returncode != 0 or not os.path.exists(png):
        return None, "gnuplot failed: " + run.stderr.strip()
    return png, None
