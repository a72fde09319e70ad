#!/usr/bin/env python3
"""End-to-end figures of whole sessions (stand-in games with the real module and real bridges on
loopback), each printed beside its floor measured in the same run:

- pose latency file to file (median, p99) while the games stream, against the floor: the same
  road (a host's local-pose.tsv to a client's remote-poses.tsv) for single poses written at random
  phases to a bridge pair, where only the two 50 ms cadences stand in the way;
- puppet error against a perfect replay of the same track delayed by the cadences;
- CPU of each bridge and of each module's file worker per second of session, and of an idle
  connected bridge;
- bytes per second per player against the bytes of the messages themselves;
- how the host's CPU and upload grow from 1 to 3 clients.

Run: bench/session/session_bench.py --build-dir build/dev [--seconds 20] [--json FILE]
"""

import argparse
import bisect
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "scripts"))

from session_kit import figures  # noqa: E402
from session_kit.pose_watch import DirectoryWatch, PoseWatch  # noqa: E402
from session_kit.processes import Session, find_build, free_udp_port, read_json, signal_group  # noqa: E402
from session_kit.tracks import RealTrack, distance, percentile  # noqa: E402

# The frame header of every wire message (its payload follows), and an avatar_chunk's own header
# and slice.
FRAME_HEADER_BYTES = 37
AVATAR_CHUNK_HEADER_BYTES = 4
AVATAR_SLICE_BYTES = 1000
# Where a pose waits on its way from one game to a puppet on another, on average: half the writer's
# 50 ms game cycle and half its worker's 20 ms pause, the file-to-file floor (measured), half the
# reader's worker pause and game cycle, and the puppet's 100 ms move to each new pose.
CADENCE_DELAY_MS = {"writer game cycle": 25.0, "writer file worker": 10.0, "reader file worker": 10.0,
                    "reader game cycle": 25.0, "puppet interpolation": 100.0}
# The floor's poses go through several bridge pairs, the client of each started at a random phase,
# since within one pair the host's pick-up and the client's write keep a fixed phase to each other.
FLOOR_PAIRS = 6
FLOOR_POSES_PER_PAIR = 40
IDLE_SECONDS = 10.0
SEATING_SECONDS = 40.0
# Goals the figures are held against.
IDLE_VS_BARE_GOAL = 0.6      # an idle bridge against a bare ENet loop at the same 5 ms cadence
LATENCY_GOAL = 1.05          # streaming median and p99 within 5 % of the floor's
IDLE_CPU_GOAL_PERCENT = 0.5  # of one core
UPLOAD_GOAL = 1.15           # a four-player host's upload within 15 % of its messages' bytes


def cpu_seconds(pid, tid=None):
    """Time a thread (the process's first thread unless a tid is given) spent on a CPU, from the
    scheduler's nanosecond account (finer than the clock ticks of /proc/<pid>/stat)."""
    path = f"/proc/{pid}/task/{pid if tid is None else tid}/schedstat"
    try:
        with open(path) as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        return None


def worker_threads(pid):
    """The game process's threads besides its main thread and its game thread (the first thread it
    starts): the module's file worker."""
    try:
        tids = sorted(int(t) for t in os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return []
    return [t for t in tids if t != pid][1:]


class CpuMeter:
    def __init__(self):
        self.start = {}
        self.began = None

    def sample(self, session):
        sample = {}
        for p in session.players:
            sample[("bridge", p.index)] = cpu_seconds(p.bridge.process.pid)
            game = p.game.process.pid
            sample[("worker", p.index)] = sum(cpu_seconds(game, t) or 0.0 for t in worker_threads(game))
        return sample

    def begin(self, session):
        self.start = self.sample(session)
        self.began = time.monotonic()

    def percent(self, session):
        end = self.sample(session)
        seconds = time.monotonic() - self.began
        return {key: 100.0 * (end[key] - self.start[key]) / seconds for key in end
                if end[key] is not None and self.start.get(key) is not None}


def estimated_snapshot_bytes(session, lines):
    """The host's snapshot text as it stands at the end: players line, a pose line per player, the
    lobby's world, member and name lines."""
    lobby = read_json(session.host.file("network-lobby.json"))
    text = len(f"players\t{len(session.players)}\n")
    text += sum(len(f"{number}\t") + length + 1 for number, length in lines.items())
    text += len("lobby\tstand-in-valley\n")
    for m in lobby.get("members", []):
        text += len(f"member\t{m['id']}\t1\t{m['owner']}\t{m['age']}\t0\n")
    text += sum(len(f"name\t{p.player_number()}\t{p.name}\n") for p in session.players)
    return text


def avatar_message_bytes(session):
    """Wire bytes of one avatar: its TRB1 blob (the average of the remote-avatar files the session
    left) in 1000-byte slices, each an avatar_chunk with the frame header and the 4-byte chunk
    header."""
    sizes = []
    for p in session.players:
        for name in os.listdir(p.run_dir):
            if name.startswith("remote-avatar-") and name.endswith(".bin"):
                size = os.path.getsize(p.file(name))
                if size:
                    sizes.append(size)
    if not sizes:
        return 0.0
    blob = sum(sizes) / len(sizes)
    return blob + math.ceil(blob / AVATAR_SLICE_BYTES) * (FRAME_HEADER_BYTES + AVATAR_CHUNK_HEADER_BYTES)


def message_bytes(session, watch, since, until):
    """Bytes per second of the wire messages each bridge sent over the streaming window, from its
    counters and the sizes of its messages: its own poses to every other participant (the host to
    each client, a client to the host), the host's forwarding of each client's pose to the other
    clients, snapshots to each client, one heartbeat a second to each peer, and avatars: every avatar
    a client received came from the host, and the host's received avatars are taken as sent by its
    clients in equal shares. Presentation events, a few a minute, are left out."""
    clients = len(session.clients)
    line = {}
    for p in session.players:
        sizes = [n for (obs, number), values in watch.line_bytes.items() if number == p.player_number()
                 for n in values]
        line[p.player_number()] = sum(sizes) / len(sizes) if sizes else 0.0
    avatar = avatar_message_bytes(session)
    deltas, spans = {}, {}
    for p in session.players:
        history = [(t, r) for t, r in p.status_history() if since <= t <= until]
        if len(history) < 2:
            continue
        (t0, first), (t1, last) = history[0], history[-1]
        spans[p.index] = t1 - t0
        deltas[p.index] = {k: last.get(k, 0) - first.get(k, 0) for k in last if isinstance(last.get(k), int)}
    result = {}
    for p in session.players:
        if p.index not in deltas:
            continue
        delta, span = deltas[p.index], spans[p.index]
        own = FRAME_HEADER_BYTES + line[p.player_number()]
        if p.role == "host":
            forwarded = sum(FRAME_HEADER_BYTES + line[c.player_number()] for c in session.clients) / max(1, clients)
            avatars = sum(deltas.get(c.index, {}).get("avatar_received", 0) for c in session.clients)
            total = (delta.get("sent", 0) * clients * own
                     + delta.get("movement_forwarded", 0) * (clients - 1) * forwarded
                     + delta.get("snapshots_published", 0) * clients
                     * (FRAME_HEADER_BYTES + estimated_snapshot_bytes(session, line))
                     + span * clients * FRAME_HEADER_BYTES + avatars * avatar)
        else:
            avatars = deltas.get(1, {}).get("avatar_received", 0) / max(1, clients)
            total = delta.get("sent", 0) * own + span * FRAME_HEADER_BYTES + avatars * avatar
        result[p.index] = {"messages_bytes_per_second": total / span,
                           "udp_bytes_per_second": delta.get("tx_udp_bytes", 0) / span,
                           "messages_per_second": delta.get("tx_messages", 0) / span,
                           "avatars_per_second": avatars / span, "avatar_bytes": avatar}
    return result


def replay_error(real, puppet_points, delay_s):
    """Mean and worst distance of a perfect replay of the real track delayed by delay_s, at the
    puppet's own sample times."""
    gaps = []
    for when, _ in puppet_points:
        now, then = real.at(when), real.at(when - delay_s)
        if now is None or then is None or now[0] != then[0]:
            continue
        gaps.append(distance(now[1], then[1]))
    return {"mean": sum(gaps) / len(gaps) if gaps else None, "worst": max(gaps) if gaps else None,
            "samples": len(gaps)}


IN_MOVED_TO = 0x00000080
CADENCE_MARK = "status.json"
PASS_PERIOD_S = 0.050


class PickupWatch(DirectoryWatch):
    """When each player's bridge ran its 50 ms pickups and remote-file passes: one cadence with its
    once-a-second status.json (all its timers start in its first pass and keep their slots), so
    the slots are anchored at each status.json the bridge renames into place (only the bridge
    writes it) and stepped by 50 ms in between. The bridge opens no file it has no news of, so
    its pickups leave no trace of their own."""

    MASK = IN_MOVED_TO

    def __init__(self):
        super().__init__()
        self.anchors = {}  # player index -> status.json renames, oldest first

    def add(self, index, directory):
        super().add(index, directory)
        self.anchors.setdefault(index, [])

    def _event(self, index, directory, name, now):
        if name == CADENCE_MARK:
            with self.lock:
                self.anchors[index].append(now)

    def slots(self, index):
        with self.lock:
            anchors = list(self.anchors.get(index, []))
        result = []
        for position, anchor in enumerate(anchors):
            end = anchors[position + 1] - PASS_PERIOD_S / 2 if position + 1 < len(anchors) else anchor + 1.0
            at = anchor
            while at < end:
                result.append(at)
                at += PASS_PERIOD_S
        return result

    def floor(self, written, writer, observer):
        """Milliseconds from each write to where a zero-time hand-over would show it: the observer's
        first pass at or after the writer's first pickup at or after the write. A write whose next
        write reaches that same pickup is skipped (the floor loses it too)."""
        picks, passes = self.slots(writer), self.slots(observer)
        def first(times, at):
            found = bisect.bisect_left(times, at)
            return times[found] if found < len(times) else None
        result = []
        picked = [first(picks, at) for at in written]
        for index, at in enumerate(written):
            if picked[index] is None or (index + 1 < len(written) and picked[index + 1] == picked[index]):
                continue
            shown = first(passes, picked[index])
            if shown is not None:
                result.append((shown - at) * 1000.0)
        return result


def play(build, players, seconds):
    """One session of `players`; its figures, CPU, bytes against message bytes."""
    root = tempfile.mkdtemp(prefix="tirramund-bench-")
    session = Session(build, root, players=players, seconds=seconds)
    watch = PoseWatch()
    pickups = PickupWatch()
    for p in session.players:
        os.makedirs(p.run_dir)
        watch.add(p.index, p.run_dir)
        pickups.add(p.index, p.run_dir)
    meter = CpuMeter()
    try:
        session.start()
        watch.start()
        pickups.start()
        deadline = time.monotonic() + SEATING_SECONDS
        while not all(p.game.played() for p in session.players):
            if time.monotonic() > deadline:
                raise RuntimeError(f"{players} players: not every player was seated")
            time.sleep(0.1)
            session.poll()
        time.sleep(1.0)
        meter.begin(session)
        since = time.monotonic()
        end = session.began + seconds - 1.0
        while time.monotonic() < end:
            time.sleep(0.1)
            session.poll()
        cpu = meter.percent(session)
        until = time.monotonic()
        bytes_ = message_bytes(session, watch, since, until)
        while not session.games_done():
            time.sleep(0.1)
            session.poll()
    finally:
        session.stop()
        watch.stop()
        pickups.stop()
    result = figures.build(session, watch)
    latencies, roads, floors, road_floors = [], {}, [], {}
    for p in session.players:
        with watch.lock:
            written = sorted(t for t, _ in watch.local.get(p.index, {}).values() if since <= t <= until - 1.0)
        for o in session.players:
            if o is not p:
                values = watch.latencies(o.index, p.index, p.player_number(), since)
                latencies += values
                roads.setdefault(f"{p.role} to {o.role}", []).extend(values)
                floor = pickups.floor(written, p.index, o.index)
                floors += floor
                road_floors.setdefault(f"{p.role} to {o.role}", []).extend(floor)
    shutil.rmtree(root, ignore_errors=True)
    return {"session": session, "figures": result, "cpu": cpu, "bytes": bytes_, "latencies": latencies, "roads": roads,
            "floor": floors, "road_floors": road_floors, "failures": session.exit_failures()}


def bridge_pair(build, root, rng):
    """A host and a client bridge without games or lobby, connected on loopback. Each bridge's 50 ms
    timers run from its own start, so the client starts at a random phase of the host's."""
    port = free_udp_port()
    processes = []
    for role in ("host", "client"):
        directory = os.path.join(root, role)
        os.makedirs(directory)
        processes.append(subprocess.Popen(
            [build["bridge"], "--role", role, "--address", "127.0.0.1", "--port", str(port), "--run-dir",
             directory, "--name", role], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
            start_new_session=True))
        if role == "host":
            time.sleep(0.3 + rng.uniform(0.0, 0.05))
    deadline = time.monotonic() + 10
    while not read_json(os.path.join(root, "client", "status.json")).get("connected"):
        if time.monotonic() > deadline:
            raise RuntimeError("the bridge pair did not connect")
        time.sleep(0.05)
    return processes


def bare_enet_pair(bare_loop):
    """A host and a client bare ENet loop (service with a 5 ms timeout, nothing else) connected on
    loopback: the yardstick of an idle bridge pair. None when it is not built."""
    if not os.path.exists(bare_loop):
        return None
    port = str(free_udp_port())
    host = subprocess.Popen([bare_loop, "host", port])
    time.sleep(0.1)
    return [host, subprocess.Popen([bare_loop, "client", port])]


def floor_and_idle(build, rng, pause_floor, bare_loop):
    """Single poses, each written at a random phase once the last one arrived, through several
    bridge pairs: the latency file to file with nothing but the cadences in the way. Then the last
    pair idles beside a connected pair of bare ENet loops at the same 5 ms cadence and a process that
    only pauses 5 ms at a time as the loop does between passes: CPU of each (the bare loops' and the
    pause's None when they are not built)."""
    latencies, missed, idle, idle_floor, idle_bare = [], 0, [], None, None
    for pair in range(FLOOR_PAIRS):
        root = tempfile.mkdtemp(prefix="tirramund-bench-floor-")
        processes = bridge_pair(build, root, rng)
        watch = PoseWatch()
        watch.add(1, os.path.join(root, "host"))
        watch.add(2, os.path.join(root, "client"))
        watch.start()
        try:
            target = os.path.join(root, "host", "local-pose.tsv")
            for sequence in range(1, FLOOR_POSES_PER_PAIR + 1):
                time.sleep(rng.uniform(0.0, 0.05))
                with open(target + ".native-tmp", "w") as f:
                    f.write(f"{sequence}\t100\t{sequence * 10}\t0\t0\t0\t0\t0\t0\n")
                os.replace(target + ".native-tmp", target)
                deadline = time.monotonic() + 1.0
                while (1, sequence) not in watch.remote[2] and time.monotonic() < deadline:
                    time.sleep(0.002)
            got = watch.latencies(2, 1, 1)
            latencies += got
            missed += FLOOR_POSES_PER_PAIR - len(got)
            if pair == FLOOR_PAIRS - 1:
                pauser = subprocess.Popen([pause_floor]) if os.path.exists(pause_floor) else None
                bare = bare_enet_pair(bare_loop)
                time.sleep(1.0)
                measured = processes + (bare or []) + ([pauser] if pauser else [])
                start = [cpu_seconds(p.pid) for p in measured]
                began = time.monotonic()
                time.sleep(IDLE_SECONDS)
                seconds = time.monotonic() - began
                idle = [100.0 * (cpu_seconds(p.pid) - s) / seconds for p, s in zip(measured, start)]
                if pauser:
                    idle_floor = idle.pop()
                if bare:
                    idle_bare = idle[2:4]
                    idle = idle[:2]
                for p in (bare or []) + ([pauser] if pauser else []):
                    p.kill()
                    p.wait()
        finally:
            watch.stop()
            for p in processes:
                signal_group(p, 15)
                p.wait(timeout=10)
            shutil.rmtree(root, ignore_errors=True)
    return {"latencies": latencies, "missed": missed, "idle_cpu_percent": idle, "idle_floor_cpu_percent": idle_floor,
            "idle_bare_enet_cpu_percent": idle_bare}


def ms(value):
    return "-" if value is None else f"{value:.1f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(TOP, "build", "dev"))
    parser.add_argument("--seconds", type=float, default=20.0, help="length of each session (default 20)")
    parser.add_argument("--json", help="also write every figure to this file")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    build = find_build(args.build_dir)
    rng = random.Random(args.seed)
    report = {}

    bench_bridge = os.path.join(args.build_dir, "bench", "bridge")
    floor = floor_and_idle(build, rng, os.path.join(bench_bridge, "pass_pause_floor"),
                           os.path.join(bench_bridge, "bare_enet_loop"))
    f_median, f_p99 = percentile(floor["latencies"], 0.5), percentile(floor["latencies"], 0.99)
    report["floor"] = {"poses": len(floor["latencies"]), "missed": floor["missed"], "median_ms": f_median,
                       "p99_ms": f_p99, "idle_bridge_cpu_percent": floor["idle_cpu_percent"],
                       "idle_pause_floor_cpu_percent": floor["idle_floor_cpu_percent"],
                       "idle_bare_enet_cpu_percent": floor["idle_bare_enet_cpu_percent"]}

    runs = {}
    for players in (2, 3, 4):
        runs[players] = play(build, players, args.seconds)
    four = runs[4]

    print("pose latency file to file, streaming (4 players, every pair) against the floor (single poses, "
          "same run):")
    s_median, s_p99 = percentile(four["latencies"], 0.5), percentile(four["latencies"], 0.99)
    print(f"  streaming: median {ms(s_median)}, p99 {ms(s_p99)} over {len(four['latencies'])} poses")
    print(f"  floor:     median {ms(f_median)}, p99 {ms(f_p99)} over {len(floor['latencies'])} poses "
          f"({floor['missed']} missed)")
    if s_median and f_median:
        print(f"  ratio: median {s_median / f_median:.2f}x, p99 {s_p99 / f_p99:.2f}x")
    # The single poses' floor rests on the few phases its bridge pairs happened to start at (a
    # pair's two 50 ms cadences keep their phase), so it swings by several milliseconds from run to
    # run; the session's own floor takes the phases the session's bridges really ran at.
    c_median, c_p99 = percentile(four["floor"], 0.5), percentile(four["floor"], 0.99)
    print(f"  floor of the same session's cadences: median {ms(c_median)}, p99 {ms(c_p99)} over "
          f"{len(four['floor'])} poses")
    if s_median and c_median:
        print(f"  ratio: median {s_median / c_median:.2f}x, p99 {s_p99 / c_p99:.2f}x (goal at most {LATENCY_GOAL:.2f}x)")
    report["latency"] = {"streaming_median_ms": s_median, "streaming_p99_ms": s_p99,
                         "poses": len(four["latencies"]), "session_floor_median_ms": c_median,
                         "session_floor_p99_ms": c_p99, "roads": {}}
    for road, values in sorted(four["roads"].items()):
        road_floor = four["road_floors"].get(road, [])
        r_median, r_p99 = percentile(values, 0.5), percentile(values, 0.99)
        rf_median, rf_p99 = percentile(road_floor, 0.5), percentile(road_floor, 0.99)
        ratios = (f": {r_median / rf_median:.2f}x, {r_p99 / rf_p99:.2f}x (goal at most {LATENCY_GOAL:.2f}x)"
                  if r_median and rf_median and r_p99 and rf_p99 else "")
        print(f"    {road}: median {ms(r_median)}, p99 {ms(r_p99)} over {len(values)} poses; its floor median "
              f"{ms(rf_median)}, p99 {ms(rf_p99)}{ratios}")
        report["latency"]["roads"][road] = {"median_ms": percentile(values, 0.5), "p99_ms": percentile(values, 0.99),
                                            "floor_median_ms": percentile(road_floor, 0.5),
                                            "floor_p99_ms": percentile(road_floor, 0.99)}

    delay_ms = (f_median or 0.0) + sum(CADENCE_DELAY_MS.values())
    print(f"puppet error (4 players) against a perfect replay delayed by the cadences ({delay_ms:.0f} ms: "
          f"floor median + " + " + ".join(f"{v:g} {k}" for k, v in CADENCE_DELAY_MS.items()) + "):")
    session = four["session"]
    real = {p.index: RealTrack(p.game.history()) for p in session.players}
    report["puppet_error"] = {}
    for p in four["figures"]["per_player"]:
        for observer, points in sorted(p["_tracks"].items()):
            measured = p["puppet_error"][str(observer)]["all"]
            replay = replay_error(real[p["index"]], points, delay_ms / 1000.0)
            print(f"  player {p['index']} on game {observer}: mean {measured['mean']:.1f}, worst "
                  f"{measured['worst']:.1f} units; replay mean {replay['mean']:.1f}, worst {replay['worst']:.1f}")
            report["puppet_error"][f"{p['index']}_on_{observer}"] = {"measured": measured, "replay": replay}

    print("CPU per second of session, % of one core (bridges; module file workers):")
    for players, run in runs.items():
        bridges = " ".join(f"{run['cpu'].get(('bridge', i), 0):.2f}" for i in range(1, players + 1))
        workers = " ".join(f"{run['cpu'].get(('worker', i), 0):.2f}" for i in range(1, players + 1))
        print(f"  {players} players: bridges {bridges}; workers {workers}")
    idle = floor["idle_cpu_percent"]
    pause = floor["idle_floor_cpu_percent"]
    pause_text = f"; the 5 ms pause alone {pause:.2f}" if pause is not None else ""
    print(f"  idle connected bridges (host, client): {idle[0]:.2f} {idle[1]:.2f}{pause_text} "
          f"(goal at most {IDLE_CPU_GOAL_PERCENT} each)")
    bare = floor["idle_bare_enet_cpu_percent"]
    if bare:
        ratios = " ".join(f"{b / e:.2f}x" if e else "-" for b, e in zip(idle, bare))
        print(f"  idle bare ENet loops at 5 ms (host, client): {bare[0]:.2f} {bare[1]:.2f}; bridge against "
              f"bare loop {ratios} (goal at most {IDLE_VS_BARE_GOAL:.2f}x)")
    report["cpu_percent"] = {str(n): {f"{k[0]}_{k[1]}": v for k, v in run["cpu"].items()} for n, run in runs.items()}

    print("bytes per second sent, against the bytes of the messages themselves:")
    report["bytes"] = {}
    for players, run in runs.items():
        for index, b in sorted(run["bytes"].items()):
            ratio = b["udp_bytes_per_second"] / b["messages_bytes_per_second"] if b["messages_bytes_per_second"] else 0
            goal = f" (goal at most {UPLOAD_GOAL:.2f}x)" if players == 4 and index == 1 else ""
            print(f"  {players} players, player {index}: {b['udp_bytes_per_second']:.0f} B/s on the wire, "
                  f"{b['messages_bytes_per_second']:.0f} B/s of messages ({b['messages_per_second']:.1f}/s, "
                  f"{b['avatars_per_second']:.1f} avatars/s of {b['avatar_bytes']:.0f} B): {ratio:.2f}x{goal}")
        report["bytes"][str(players)] = run["bytes"]

    print("host growth from 1 to 3 clients:")
    for players, run in runs.items():
        host = run["bytes"].get(1, {})
        print(f"  {players - 1} clients: host bridge CPU {run['cpu'].get(('bridge', 1), 0):.2f} %, upload "
              f"{host.get('udp_bytes_per_second', 0):.0f} B/s, download "
              f"{run['figures']['per_player'][0]['bytes_per_second']['down'] or 0:.0f} B/s")
    failures = [f"{n} players: {f}" for n, run in runs.items() for f in run["failures"]]
    for failure in failures:
        print("FAILED: " + failure)
    report["failures"] = failures
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=2, default=str)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
