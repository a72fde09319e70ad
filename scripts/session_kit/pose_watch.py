"""Pose latency file to file: when each pose line appeared in its player's `local-pose.tsv` and when
the same pose appeared in another player's `remote-poses.tsv`. Both files are replaced whole by
rename, so an inotify watch on each run directory sees every new content the moment it lands."""

import ctypes
import ctypes.util
import os
import select
import struct
import threading
import time

IN_MOVED_TO = 0x00000080
IN_CLOSE_WRITE = 0x00000008
LOCAL_POSE = "local-pose.tsv"
REMOTE_POSES = "remote-poses.tsv"
# A pose counts as the same pose when its location matches this closely (the module writes 9
# significant digits, the bridge 12).
SAME_POSITION = 0.01


def pose_fields(tokens):
    """(sequence, member, (x, y, z)) of a pose line's tokens, None when they do not parse."""
    if len(tokens) not in (9, 16, 18):
        return None
    try:
        return int(tokens[0]), int(tokens[1]), (float(tokens[2]), float(tokens[3]), float(tokens[4]))
    except ValueError:
        return None


class DirectoryWatch:
    """An inotify watch on several run directories, read by one thread that stamps each event with
    the monotonic time it arrived and hands it to `_event`. Subclasses set `MASK`."""

    MASK = 0

    def __init__(self):
        libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
        self._libc = libc
        self.fd = libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.directories = {}  # watch descriptor -> (player index, directory)
        self.lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def add(self, index, directory):
        wd = self._libc.inotify_add_watch(self.fd, os.fsencode(directory), self.MASK)
        if wd < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch " + directory)
        self.directories[wd] = (index, directory)

    def start(self):
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join(timeout=2)
        os.close(self.fd)

    def _run(self):
        while not self._stop.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            now = time.monotonic()
            offset = 0
            while offset + 16 <= len(data):
                wd, _mask, _cookie, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode("utf-8", "replace")
                offset += 16 + length
                if wd in self.directories:
                    index, directory = self.directories[wd]
                    self._event(index, directory, name, now)

    def _event(self, index, directory, name, now):
        raise NotImplementedError


class PoseWatch(DirectoryWatch):
    """Watches every player's run directory from one thread."""

    MASK = IN_MOVED_TO | IN_CLOSE_WRITE

    def __init__(self):
        super().__init__()
        self.local = {}        # player index -> {sequence: (time, position)}
        self.remote = {}       # observer index -> {(player number, sequence): (time, position)}
        self.line_bytes = {}   # (observer index, player number) -> bytes of the pose lines seen

    def add(self, index, directory):
        super().add(index, directory)
        self.local.setdefault(index, {})
        self.remote.setdefault(index, {})

    def _event(self, index, directory, name, now):
        if name in (LOCAL_POSE, REMOTE_POSES):
            self._take(index, os.path.join(directory, name), name, now)

    def _take(self, index, path, name, now):
        try:
            with open(path, "rb") as f:
                text = f.read(16384).decode("utf-8", "replace")
        except OSError:
            return
        with self.lock:
            if name == LOCAL_POSE:
                fields = pose_fields(text.split())
                if fields and fields[0] not in self.local[index]:
                    self.local[index][fields[0]] = (now, fields[2])
                return
            seen = self.remote[index]
            for line in text.splitlines():
                tokens = line.split()
                if not tokens:
                    continue
                fields = pose_fields(tokens[1:])
                try:
                    player = int(tokens[0])
                except ValueError:
                    continue
                if fields and (player, fields[0]) not in seen:
                    seen[(player, fields[0])] = (now, fields[2])
                    # As the bridge formats it, the pose line is also the movement message's payload.
                    self.line_bytes.setdefault((index, player), []).append(len(line) - len(tokens[0]) - 1)

    def latencies(self, observer, writer, player_number, since=None):
        """Milliseconds from each pose of the writer's local-pose.tsv to its arrival in the observer's
        remote-poses.tsv under the writer's player number (a fresh identity's sequences are not
        shifted), for poses written after `since`."""
        result = []
        with self.lock:
            local = self.local.get(writer, {})
            for (player, sequence), (arrived, position) in self.remote.get(observer, {}).items():
                if player != player_number or sequence not in local:
                    continue
                written, written_position = local[sequence]
                if since is not None and written < since:
                    continue
                if max(abs(a - b) for a, b in zip(position, written_position)) > SAME_POSITION:
                    continue
                result.append((arrived - written) * 1000.0)
        return result
