"""The processes of a local co-op session: per player a stand-in game and a bridge, each with its own
run directory, started the way the launcher side starts them, and stopped by their own ids."""

import json
import os
import random
import signal
import socket
import subprocess
import threading
import time

from .relay import LossyRelay
from .tracks import parse_report

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAME_SCRIPT = os.path.join(TOP, "tests", "session", "coop_game.lua")
# What the games play: the scenario's pieces ("coop"), or nothing of their own ("laboratory": the
# characters move only by the laboratory's test commands). A game of either plays until its run
# directory holds END_REQUEST or its time is over.
SCENARIOS = ("coop", "laboratory")
END_REQUEST = "scenario-end.request"
MAX_PLAYERS = 4
# The member the host's save plays.
HOST_MEMBER = 11
# How long the host bridge may take to write its first status before the clients are started.
HOST_START_SECONDS = 10.0
# Clients start this far apart, so that they join (and get their player numbers) in their order,
# plus a random part of one 50 ms bridge period: every bridge's timers run from its own start, and
# starts a whole number of periods apart would line up the clients' pick-ups and writes so that a
# pose relayed from client to client just misses every write.
CLIENT_STAGGER_SECONDS = 0.3
CLIENT_STAGGER_JITTER_SECONDS = 0.05
# The host's game plays this much longer than the last client's.
HOST_PLAYS_ON_SECONDS = 1.0


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def signal_group(process, number):
    """Signals a process this session started (its own process group, by its id)."""
    try:
        os.killpg(process.pid, number)
    except OSError:
        pass


def read_bytes(path, cap=65536):
    try:
        with open(path, "rb") as f:
            return f.read(cap)
    except OSError:
        return b""


def read_text(path, cap=65536):
    return read_bytes(path, cap).decode("utf-8", "replace")


def read_json(path):
    text = read_text(path)
    try:
        return json.loads(text) if text else {}
    except ValueError:
        return {}


def exit_text(code):
    if code is None:
        return "still running"
    if code < 0:
        try:
            return f"killed by {signal.Signals(-code).name}"
        except ValueError:
            return f"killed by signal {-code}"
    return f"exit {code}"


def find_build(build_dir):
    build = {
        "sim": os.path.join(build_dir, "sim", "tirramund-sim"),
        "host": os.path.join(build_dir, "sim", "libtirramund-sim-host.so"),
        "module": os.path.join(build_dir, "native", "TirramundCoopNative.so"),
        "bridge": os.path.join(build_dir, "bridge", "bridge"),
    }
    missing = [path for path in build.values() if not os.path.exists(path)]
    if missing:
        raise SystemExit("session: not built: " + ", ".join(missing))
    return build


class Game:
    """One stand-in game: its process and the reports it prints, with the time each arrived."""

    def __init__(self, player):
        self.player = player
        self.process = None
        self.lock = threading.Lock()
        self.reports = []  # (receive time, report dict), oldest first
        self.pieces = []   # (receive time, piece name, text)
        self.final = ""
        self.errors = []
        self.reader = None

    def start(self, build, seconds, speed, players, scenario="coop"):
        env = dict(os.environ, TIRRAMUND_COOP_RUN=self.player.run_dir)
        command = [build["sim"], "--module", build["module"], "--host", build["host"], GAME_SCRIPT,
                   self.player.role, str(seconds), str(speed), str(self.player.index), str(players), scenario]
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, bufsize=1, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            now = time.monotonic()
            line = line.rstrip("\n")
            if line.startswith("report "):
                report = parse_report(line)
                if report:
                    with self.lock:
                        self.reports.append((now, report))
            elif line.startswith("piece "):
                name, _, text = line[len("piece "):].partition(" ")
                with self.lock:
                    self.pieces.append((now, name, text))
            elif line.startswith("final "):
                self.final = line[len("final "):]
            elif line:
                with self.lock:
                    self.errors.append(line)

    def latest(self):
        with self.lock:
            return self.reports[-1] if self.reports else None

    def history(self):
        with self.lock:
            return list(self.reports)

    def played(self):
        """The member this game's player plays now, None before the module is active."""
        latest = self.latest()
        return latest[1]["member"] if latest and latest[1]["phase"] == "active" else None


class Bridge:
    """One bridge process at a time for a player; a restart keeps the run directory (and with it the
    identity) and remembers how each earlier process ended."""

    def __init__(self, player):
        self.player = player
        self.process = None
        self.ended = []  # exit codes of earlier processes, oldest first
        self.output = None

    def start(self, build, port):
        command = [build["bridge"], "--role", self.player.role, "--address", "127.0.0.1", "--port", str(port),
                   "--run-dir", self.player.run_dir, "--name", self.player.name, "--lobby", "1",
                   "--watch-pid", str(self.player.game.process.pid),
                   "--watch-exe", os.path.realpath(build["sim"])]
        if self.output is None:
            self.output = open(self.player.run_dir + "-bridge.out", "a")
        self.process = subprocess.Popen(command, stdout=self.output, stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def kill(self):
        """SIGKILL, as a crash would end it; waits for it to be gone."""
        signal_group(self.process, signal.SIGKILL)
        self.process.wait()

    def restart(self, build, port):
        if self.process is not None:
            if self.process.poll() is None:
                self.kill()
            self.ended.append(self.process.returncode)
        self.start(build, port)

    def close(self):
        if self.output:
            self.output.close()
            self.output = None


class Player:
    def __init__(self, index, root):
        self.index = index  # 1 for the host, 2 to 4 for the clients, in their start order
        self.role = "host" if index == 1 else "client"
        self.name = "Host" if index == 1 else f"Guest{index}"
        self.label = f"{index} ({self.role})"
        self.run_dir = os.path.join(root, f"player{index}")
        self.game = Game(self)
        self.bridge = Bridge(self)
        self.relay = None
        self.status_lock = threading.Lock()
        self.status_text = ""
        self.statuses = []  # (time read, status dict) for every new running status.json
        self.native_text = ""
        self.native_errors = []

    def file(self, name):
        return os.path.join(self.run_dir, name)

    def poll_files(self):
        text = read_text(self.file("status.json"))
        if text and text != self.status_text:
            self.status_text = text
            try:
                record = json.loads(text)
            except ValueError:
                record = None
            if record and record.get("phase") != "stopped":
                with self.status_lock:
                    self.statuses.append((time.monotonic(), record))
        native = read_text(self.file("native-status.txt"))
        if native:
            self.native_text = native
            first = native.split("\n", 1)[0]
            if first.startswith("ERROR") and (not self.native_errors or self.native_errors[-1] != first):
                self.native_errors.append(first)

    def status(self):
        with self.status_lock:
            return self.statuses[-1][1] if self.statuses else {}

    def status_history(self):
        with self.status_lock:
            return list(self.statuses)

    def player_number(self):
        """The bridge's player number as its last status said (0 before it is welcomed)."""
        for _, record in reversed(self.status_history()):
            if record.get("player"):
                return record["player"]
        return 0

    def processes(self):
        return [p for p in (self.game.process, self.bridge.process) if p is not None]


class Session:
    """Players 1..n on one machine: the host's bridge listens on a free loopback port, each client's
    bridge connects to it (through its own lossy relay when loss or relays are asked for)."""

    def __init__(self, build, root, players=2, seconds=20.0, speed=150.0, loss=0.0, seed=None, relayed=False,
                 scenario="coop"):
        if not 2 <= players <= MAX_PLAYERS:
            raise ValueError(f"players must be 2 to {MAX_PLAYERS}")
        if scenario not in SCENARIOS:
            raise ValueError("scenario must be one of " + ", ".join(SCENARIOS))
        self.scenario = scenario
        self.build = build
        self.root = root
        self.seconds = seconds
        self.speed = speed
        self.loss = loss
        self.relayed = relayed or loss > 0  # a relay before each client, whose loss may change later
        self.seed = seed
        self.port = free_udp_port()
        self.random = random.Random(seed)
        self.players = [Player(index, root) for index in range(1, players + 1)]
        self.began = None

    @property
    def host(self):
        return self.players[0]

    @property
    def clients(self):
        return self.players[1:]

    def client_port(self, player):
        return player.relay.port if player.relay else self.port

    def start(self):
        self.began = time.monotonic()
        for player in self.players:
            os.makedirs(player.run_dir, exist_ok=True)
        self._start_player(self.host)
        deadline = time.monotonic() + HOST_START_SECONDS
        while not os.path.exists(self.host.file("status.json")):
            if time.monotonic() > deadline or self.host.bridge.process.poll() is not None:
                raise RuntimeError("the host bridge did not start: "
                                   + read_text(self.host.run_dir + "-bridge.out").strip())
            time.sleep(0.02)
        for player in self.clients:
            if self.relayed:
                seed = None if self.seed is None else self.seed + player.index
                player.relay = LossyRelay(self.port, self.loss, seed=seed)
                player.relay.start()
            self._start_player(player)
            time.sleep(CLIENT_STAGGER_SECONDS + self.random.uniform(0.0, CLIENT_STAGGER_JITTER_SECONDS))

    def _start_player(self, player):
        # The host plays on until every client has stopped, so that the clients end on their own
        # game's exit rather than on the host's going away.
        seconds = self.seconds
        if player.role == "host":
            seconds += len(self.clients) * (CLIENT_STAGGER_SECONDS + CLIENT_STAGGER_JITTER_SECONDS) + HOST_PLAYS_ON_SECONDS
        player.game.start(self.build, seconds, self.speed, len(self.players), self.scenario)
        player.bridge.start(self.build, self.client_port(player))

    def set_loss(self, loss):
        """Every client's relay drops this share of the datagrams from now on."""
        self.loss = loss
        for player in self.clients:
            player.relay.set_loss(loss)

    def restart_bridge(self, player):
        player.bridge.restart(self.build, self.client_port(player))

    def poll(self):
        for player in self.players:
            player.poll_files()

    def end_game(self, player):
        """Asks a player's game to end its play (the games of every scenario watch for it)."""
        open(player.file(END_REQUEST), "w").close()

    def games_done(self):
        return all(p.game.process.poll() is not None for p in self.players)

    def all_processes(self):
        return [process for player in self.players for process in player.processes()]

    def stop(self):
        # Games still playing (Ctrl-C, or a game that hung) end at once; the bridges then see their
        # watched game gone, and a stop request asks them as well.
        for player in self.players:
            if player.game.process and player.game.process.poll() is None:
                signal_group(player.game.process, signal.SIGTERM)
        for player in self.players:
            try:
                open(player.file("stop.request"), "w").close()
            except OSError:
                pass
        deadline = time.monotonic() + 10
        for process in self.all_processes():
            try:
                process.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                signal_group(process, signal.SIGTERM)
        for process in self.all_processes():
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                signal_group(process, signal.SIGKILL)
                process.wait()
        for player in self.players:
            if player.game.reader:
                player.game.reader.join(timeout=2)
            player.bridge.close()
            if player.relay:
                player.relay.stop()
        self.poll()

    def exit_failures(self):
        """Every process that did not end cleanly, as texts: a game must exit 0 after a stopped
        module, every bridge process must exit 0 (earlier ones of a restart too, unless this session killed
        them on purpose)."""
        failures = []
        for player in self.players:
            game = player.game
            if game.process.returncode != 0:
                failures.append(f"player {player.label}'s game: {exit_text(game.process.returncode)}")
            if not game.final.startswith("stopped"):
                failures.append(f"player {player.label}'s game ended with '{game.final or '-'}'")
            bridge = player.bridge
            for code in bridge.ended:
                if code not in (0, -signal.SIGKILL):
                    failures.append(f"player {player.label}'s earlier bridge: {exit_text(code)}")
            if bridge.process.returncode != 0:
                failures.append(f"player {player.label}'s bridge: {exit_text(bridge.process.returncode)}")
        return failures
