"""Whole sessions through the router: real bridges in the namespaces of router_namespaces.py, the host
on the LAN behind a real miniupnpd, a client outside on the WAN. One case per run (--case):

  upnp          the host maps by UPnP; a WAN client joins and is seated through the external address
                the host's status.json reports; the client stops on SIGINT; the host on stop.request,
                and the mapping is gone
  natpmp        the same with NAT-PMP only (UPnP off on the router); the host stops on SIGTERM
  game_exit     the host's watched game ends: the host stops and the mapping is gone
  no_router     no daemon answers: the no_router line and status, and a LAN client is admitted while
                the host is still asking
  open_host     no access code: no mapping, the no_access_code line with its --code hint, and status
  mapping_off   --port-mapping 0: no mapping, the disabled line and status

Needs root and network namespaces; without them it fails, it never skips."""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from router_namespaces import (LAN_HOST, WAN_ROUTER, Failed, Namespaces, mapping_rules,  # noqa: E402
                               require_prerequisites, start_router, stop_router)

PORT = 27820
CODE = "friends-only"
# The same clan on both sides: 10 is the host's member, 17 an adult a client can be seated in.
CLAN = "10\t7010\t1\t2\t0\t1\n17\t7017\t0\t2\t0\t1\n"
WORLD = "Persistent_World_7"


class Bridge:
    """A bridge process in a namespace with a run directory of its own."""

    def __init__(self, net, namespace, binary, run_dir, role, options):
        self.run_dir = run_dir
        os.makedirs(run_dir)
        for name, content in (("clan-roster.tsv", CLAN), ("world-base.txt", WORLD)):
            with open(os.path.join(run_dir, name), "w") as f:
                f.write(content)
        command = ["ip", "netns", "exec", namespace, binary, "--role", role, "--run-dir", run_dir,
                   "--lobby", "1", *options]
        # ip netns exec replaces itself with the bridge, so signals sent here reach the bridge.
        self.stderr = open(os.path.join(run_dir, "stderr.txt"), "w")
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=self.stderr)

    def read(self, name):
        try:
            with open(os.path.join(self.run_dir, name)) as f:
                return f.read()
        except OSError:
            return ""

    def status(self):
        try:
            return json.loads(self.read("status.json"))
        except ValueError:  # not written yet
            return {}

    def log(self):
        return self.read("bridge.log")

    def stop_request(self):
        open(os.path.join(self.run_dir, "stop.request"), "w").close()

    def wait_exit(self, seconds):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failed(f"bridge in {self.run_dir} did not stop within {seconds} s; log:\n{self.log()}")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


class Session:
    """Namespaces, an optional router daemon and the bridges of one case, all removed at the end."""

    def __init__(self, args, directory):
        self.args = args
        self.directory = directory
        self.net = Namespaces()
        self.daemon = None
        self.bridges = []
        self.others = []

    def __enter__(self):
        self.net.build()
        return self

    def __exit__(self, *_):
        for bridge in self.bridges:
            bridge.kill()
        for process in self.others:
            if process.poll() is None:
                process.kill()
                process.wait()
        stop_router(self.daemon)
        self.net.remove()

    def router(self, upnp):
        self.daemon = start_router(self.net, self.directory, upnp=upnp)

    def bridge(self, name, namespace, role, *options):
        bridge = Bridge(self.net, namespace, self.args.bridge, os.path.join(self.directory, name), role, options)
        self.bridges.append(bridge)
        return bridge

    def host(self, *options):
        return self.bridge("host", self.net.lan, "host", "--address", "0.0.0.0", "--port", str(PORT),
                           "--name", "Host", *options)

    def wait(self, what, condition, seconds=None):
        deadline = time.monotonic() + (seconds or self.args.wait)
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        if not condition():
            logs = "\n".join(f"--- {b.run_dir}\n{b.log()}{b.read('status.json')}{b.read('stderr.txt')}"
                             for b in self.bridges)
            raise Failed(f"timed out waiting for {what}\n{logs}")


def expect(condition, text):
    if not condition:
        raise Failed(text)


def mapped_external(session, host, protocol):
    """Waits until the host reports its mapping and returns the external address and port it names."""
    session.wait(f"a {protocol} mapping in the host's status", lambda: host.status().get("port_mapping") == "mapped")
    status = host.status()
    expect(status["port_mapping_protocol"] == protocol and status["port_mapping_reason"] == "" and
           status["port_mapping_external_private"] is False and status["port_mapping_lease"] > 0,
           f"status of the mapping: {status}")
    address, port = status["port_mapping_external"].split(":")
    expect(address == WAN_ROUTER, f"external address {address}, expected the router's {WAN_ROUTER}")
    line = f"port_mapping protocol={protocol} external={address}:{port} lease={status['port_mapping_lease']}"
    session.wait("the mapping's log line", lambda: line in host.log())
    expect(LAN_HOST in mapping_rules(session.net), "no nft rule on the router for the host")
    return address, port


def join_from_wan(session, address, port):
    """A client outside joins through the reported address and port and is seated in member 17."""
    client = session.bridge("wan-client", session.net.wan, "client", "--address", address, "--port", port,
                            "--name", "Wan", "--code", CODE)
    session.wait("the WAN client's welcome", lambda: "connected player=2 " in client.log())
    session.wait("the WAN client's seat", lambda: client.read("assigned-member.txt").strip() == "17")
    expect("joined player=2" in session.bridges[0].log(), "the host did not log the join")
    return client


def expect_stopped(bridge, reason, seconds):
    code = bridge.wait_exit(seconds)
    status = bridge.status()
    expect(code == 0 and status.get("phase") == "stopped" and status.get("reason") == reason,
           f"exit {code}, stopped record {status}, expected reason {reason}")
    expect(f"bridge_stopped reason={reason}" in bridge.log(), "no bridge_stopped line")


def expect_mapping_removed(session, host, protocol, address, port):
    expect(f"port_mapping removed protocol={protocol} external={address}:{port}" in host.log(),
           "no removal line:\n" + host.log())
    rules = mapping_rules(session.net)
    expect(LAN_HOST not in rules, "the mapping is still on the router:\n" + rules)


def mapped_session(session, protocol, stop):
    session.router(upnp=protocol == "upnp")
    host = session.host("--code", CODE)
    address, port = mapped_external(session, host, protocol)
    client = join_from_wan(session, address, port)
    if stop == "stop.request":
        # The client stops first, on SIGINT: the signals stop every role as stop.request does.
        client.process.send_signal(signal.SIGINT)
        expect_stopped(client, "requested", session.args.wait)
        host.stop_request()
    else:
        host.process.send_signal(signal.SIGTERM)
    expect_stopped(host, "requested", session.args.wait)
    expect_mapping_removed(session, host, protocol, address, port)


def case_upnp(session):
    mapped_session(session, "upnp", "stop.request")


def case_natpmp(session):
    mapped_session(session, "natpmp", "SIGTERM")


def case_game_exit(session):
    session.router(upnp=True)
    sleep = shutil.which("sleep")
    game = subprocess.Popen([sleep, "60"])
    session.others.append(game)
    host = session.host("--code", CODE, "--watch-pid", str(game.pid), "--watch-exe", os.path.realpath(sleep))
    address, port = mapped_external(session, host, "upnp")
    game.kill()
    game.wait()
    expect_stopped(host, "game_exited", session.args.wait)
    expect_mapping_removed(session, host, "upnp", address, port)


def case_no_router(session):
    host = session.host("--code", CODE)
    client = session.bridge("lan-client", session.net.lan, "client", "--address", LAN_HOST, "--port", str(PORT),
                            "--name", "Lan", "--code", CODE)
    session.wait("the LAN client's welcome", lambda: "connected player=2 " in client.log())
    expect("port_mapping none" not in host.log(),
           "the router was answered before the LAN client joined; the join did not show it waits for nothing")
    session.wait("the no_router line", lambda: "port_mapping none reason=no_router" in host.log())
    status = host.status()
    session.wait("no_router in the status",
                 lambda: host.status().get("port_mapping_reason") == "no_router")
    status = host.status()
    expect(status["port_mapping"] == "none" and status["port_mapping_external"] == "" and
           status["participants"] == 2, f"status {status}")
    session.wait("the LAN client's seat", lambda: client.read("assigned-member.txt").strip() == "17")
    host.stop_request()
    expect_stopped(host, "requested", session.args.wait)


def unmapped_host(session, options, reason, line):
    session.router(upnp=True)
    host = session.host(*options)
    session.wait(f"the {reason} line", lambda: line in host.log())
    session.wait(f"{reason} in the status", lambda: host.status().get("port_mapping_reason") == reason)
    status = host.status()
    expect(status["port_mapping"] == "none" and status["port_mapping_protocol"] == "" and
           status["port_mapping_external"] == "", f"status {status}")
    expect(LAN_HOST not in mapping_rules(session.net), "a mapping on the router for a host that must not map")
    host.stop_request()
    expect_stopped(host, "requested", session.args.wait)
    expect("port_mapping removed" not in host.log(), "a removal for a mapping never made")


def case_open_host(session):
    unmapped_host(session, (), "no_access_code",
                  "port_mapping none reason=no_access_code (an open host is never mapped: --code lets players "
                  "outside this network join)")


def case_mapping_off(session):
    unmapped_host(session, ("--code", CODE, "--port-mapping", "0"), "disabled", "port_mapping none reason=disabled")


CASES = {
    "upnp": case_upnp,
    "natpmp": case_natpmp,
    "game_exit": case_game_exit,
    "no_router": case_no_router,
    "open_host": case_open_host,
    "mapping_off": case_mapping_off,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bridge", required=True)
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    parser.add_argument("--wait", type=float, default=20.0, help="bound of each wait, in seconds")
    parser.add_argument("--keep", action="store_true", help="keep the run directories of a passed case")
    args = parser.parse_args()
    directory = tempfile.mkdtemp(prefix=f"tirramund-session-{args.case}-")
    os.chmod(directory, 0o755)
    try:
        require_prerequisites()
        with Session(args, directory) as session:
            CASES[args.case](session)
    except Failed as failure:
        print(f"FAILED: {failure}\nfiles kept in {directory}")
        return 1
    except Exception:  # noqa: BLE001 - a broken harness must fail the test, not pass it
        traceback.print_exc()
        print(f"files kept in {directory}")
        return 1
    if args.keep:
        print(f"files kept in {directory}")
    else:
        shutil.rmtree(directory, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
