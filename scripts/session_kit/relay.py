"""A small UDP relay on loopback that loses datagrams: one client's bridge talks to the relay's port,
the relay passes each datagram on to the host's port (and the host's answers back), dropping each one
in either direction with the given probability."""

import random
import select
import socket
import threading


class LossyRelay:
    def __init__(self, target_port, loss, seed=None, target_host="127.0.0.1"):
        self.set_loss(loss)
        self.random = random.Random(seed)
        self.target = (target_host, target_port)
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)  # the client's side
        self.front.bind(("127.0.0.1", 0))
        self.back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)   # the host's side
        self.back.bind(("127.0.0.1", 0))
        self.port = self.front.getsockname()[1]
        self.client = None
        self.passed = 0
        self.dropped = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def set_loss(self, loss):
        if not 0.0 <= loss < 1.0:
            raise ValueError("loss must be at least 0 and below 1")
        self.loss = loss

    def start(self):
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join(timeout=2)
        self.front.close()
        self.back.close()

    def _pass(self, sock, data, to):
        if self.random.random() < self.loss:
            self.dropped += 1
            return
        try:
            sock.sendto(data, to)
            self.passed += 1
        except OSError:
            self.dropped += 1

    def _run(self):
        while not self._stop.is_set():
            ready, _, _ = select.select([self.front, self.back], [], [], 0.05)
            for sock in ready:
                try:
                    data, sender = sock.recvfrom(70000)
                except OSError:
                    continue
                if sock is self.front:
                    self.client = sender
                    self._pass(self.back, data, self.target)
                elif sender == self.target and self.client is not None:
                    self._pass(self.front, data, self.client)
