#!/usr/bin/env python3
"""100 000 random or malformed datagrams at the host's port, from several sockets, while a host and
a client play: random bytes, datagrams shaped like ENet commands (connects among them) with random
fields, truncated ones and a few large ones. The host keeps running with flat memory, the client
never leaves, poses keep flowing both ways afterwards and every process ends cleanly."""

import socket
import struct
import time

from fault_support import FaultSession, check, fail_on, log_lines, rss_bytes, run

DATAGRAMS = 100_000
SENDERS = 8
# Sent in bursts, with a pause after each, so that most reach the host rather than an overflowing
# socket buffer.
BURST = 40
BURST_PAUSE_SECONDS = 0.004
# The host's resident memory may grow this much over the flood (ENet's peer table and buffers are
# allocated once; a per-datagram leak of even 100 bytes would exceed it).
RSS_GROWTH_LIMIT = 8 << 20
# ENet protocol command numbers (1 to 12) that the junk imitates.
ENET_COMMANDS = range(1, 13)


def junk(random):
    kind = random.random()
    if kind < 0.5:
        return random.randbytes(random.randint(1, 1400))
    if kind < 0.85:
        # Protocol header (peer id with flags, sent time), then one command header and a random body.
        peer = random.choice((0x0FFF, random.randint(0, 0xFFFF)))
        header = struct.pack(">HH", peer, random.randint(0, 0xFFFF))
        command = random.choice(ENET_COMMANDS) | random.choice((0, 0x40, 0x80))
        body = struct.pack(">BBH", command, random.randint(0, 255), random.randint(0, 0xFFFF))
        return header + body + random.randbytes(random.randint(0, 120))
    if kind < 0.99:
        return random.randbytes(random.randint(0, 3))
    return random.randbytes(random.randint(1400, 60000))


def udp_receive_buffer_errors():
    """The machine's count of UDP datagrams dropped for a full receive buffer (all sockets)."""
    try:
        with open("/proc/net/snmp") as f:
            rows = [line.split() for line in f if line.startswith("Udp:")]
        return int(rows[1][rows[0].index("RcvbufErrors")])
    except (OSError, ValueError, IndexError):
        return None


def sample_rss(fault, pid, seconds):
    """The largest resident size over a while (the session keeps playing meanwhile)."""
    largest = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        largest = max(largest, rss_bytes(pid) or 0)
        fault.run_for(0.2)
    return largest


def test(args):
    with FaultSession(args, players=2) as fault:
        session = fault.session
        fault.wait_seated()
        host, client = session.players
        pid = host.bridge.process.pid
        before = sample_rss(fault, pid, 2.0)
        received_before = host.status().get("rx_datagrams", 0)
        overflows_before = udp_receive_buffer_errors()
        senders = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(SENDERS)]
        target = ("127.0.0.1", session.port)
        started = time.monotonic()
        sent = 0
        try:
            while sent < DATAGRAMS:
                for _ in range(min(BURST, DATAGRAMS - sent)):
                    try:
                        senders[sent % SENDERS].sendto(junk(fault.random), target)
                    except OSError:
                        pass
                    sent += 1
                time.sleep(BURST_PAUSE_SECONDS)
                if sent % 10_000 == 0:
                    session.poll()
                    check(host.bridge.process.poll() is None, f"the host bridge ended after {sent} datagrams")
        finally:
            for s in senders:
                s.close()
        flood_seconds = time.monotonic() - started
        during = rss_bytes(pid) or 0
        after = sample_rss(fault, pid, 3.0)
        settled = sample_rss(fault, pid, 3.0)
        received = host.status().get("rx_datagrams", 0) - received_before
        overflows = udp_receive_buffer_errors()
        dropped = "?" if overflows is None or overflows_before is None else overflows - overflows_before
        print(f"sent {sent} datagrams in {flood_seconds:.1f} s; the host counted {received} received datagrams; "
              f"{dropped} datagrams on this machine were dropped for a full receive buffer")
        print(f"host resident memory: {before / 1048576:.2f} MiB before, {during / 1048576:.2f} right after, "
              f"{after / 1048576:.2f} and {settled / 1048576:.2f} in the 6 s after")
        check(host.bridge.process.poll() is None, "the host bridge ended")
        growth = max(after, settled) - before
        check(growth <= RSS_GROWTH_LIMIT, f"the host's memory grew {growth / 1048576:.2f} MiB")
        since = time.monotonic() - 2.0
        for p in session.players:
            check(fault.arrivals(p, since) > 0, f"poses no longer reach player {p.index}")
        check(not log_lines(host, "left player="), "the client left: " + "; ".join(log_lines(host, "left")))
        check(not log_lines(client, "disconnected"), "the client was disconnected")
        protocol_errors = log_lines(host, "protocol_error")
        print(f"host logged {len(protocol_errors)} protocol errors; connections dropped: "
              + ("; ".join(log_lines(host, "connections_dropped")[-3:]) or "none logged"))
        fault.end_games()
    failures = fault.session.exit_failures()
    fail_on(failures)


if __name__ == "__main__":
    run(test, __doc__)
