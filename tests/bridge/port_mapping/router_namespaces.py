"""A real home router in network namespaces: miniupnpd (nftables) in a router namespace between a LAN
namespace (the host) and a WAN namespace (a player outside), and the port-mapping probe on the LAN
asking it for a UDP mapping with one protocol. Checks that the mapping appears in the router's nft
rules, that a datagram from the WAN client to the external address and port reaches the LAN host,
and that the rules are gone after the probe removes the mapping.

Needs root and network namespaces; without them it fails, it never skips.

The router's WAN side has a public-range address that exists only inside these namespaces
(miniupnpd refuses a private or reserved external address); the WAN client sits beside it on the
same /24, so no datagram leaves the namespaces. Debian's nft_init.sh is broken, so the filter and nat
chains miniupnpd expects are made here."""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback

LAN_HOST = "192.168.77.2"
LAN_ROUTER = "192.168.77.1"
WAN_ROUTER = "44.31.7.1"  # public range, only inside the namespaces
WAN_CLIENT = "44.31.7.2"
PORT = 27820
LEASE = 3600
# Bounds of the waits below, in seconds.
DAEMON_START_SECONDS = 10.0
PROBE_SECONDS = 15.0
DATAGRAM_SECONDS = 5.0

NFT_CHAINS = """
table inet tirramund_router {
    chain forward {
        type filter hook forward priority 0; policy drop;
        ct state established,related accept
        jump miniupnpd
    }
    chain miniupnpd {
    }
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        jump prerouting_miniupnpd
    }
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        jump postrouting_miniupnpd
    }
    chain prerouting_miniupnpd {
    }
    chain postrouting_miniupnpd {
    }
}
"""

MINIUPNPD_CONF = """ext_ifname={wan}
listening_ip={lan}
http_port=0
enable_upnp={upnp}
enable_natpmp=yes
secure_mode=yes
system_uptime=yes
uuid=3f1e2c3a-7b5d-4c21-9a0e-1d2c3b4a5f60
lease_file={leases}
upnp_table_name=tirramund_router
upnp_nat_table_name=tirramund_router
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
"""


class Failed(Exception):
    pass


def run(*command, check=True, **extra):
    result = subprocess.run(command, capture_output=True, text=True, **extra)
    if check and result.returncode != 0:
        raise Failed(f"{' '.join(command)} exited {result.returncode}: {result.stderr.strip()}")
    return result


def require_prerequisites():
    if os.geteuid() != 0:
        raise Failed("needs root (network namespaces and nftables); CI runs as root")
    for tool in ("ip", "nft", "miniupnpd"):
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            raise Failed(f"{tool} is missing (scripts/setup installs iproute2, nftables, miniupnpd-nftables)")


class Namespaces:
    """Three namespaces and their links, named after this process so runs never meet."""

    def __init__(self):
        tag = str(os.getpid() % 100000)
        self.lan, self.router, self.wan = (f"tmnat-{kind}-{tag}" for kind in ("lan", "rtr", "wan"))
        self.router_lan, self.router_wan = f"tmr{tag}l", f"tmr{tag}w"
        self.host_if, self.client_if = f"tmh{tag}", f"tmc{tag}"
        self.made = []

    def exec(self, namespace, *command, **extra):
        return run("ip", "netns", "exec", namespace, *command, **extra)

    def build(self):
        for namespace in (self.lan, self.router, self.wan):
            run("ip", "netns", "add", namespace)
            self.made.append(namespace)
            self.exec(namespace, "ip", "link", "set", "lo", "up")
        self.link(self.router, self.router_lan, LAN_ROUTER, self.lan, self.host_if, LAN_HOST)
        self.link(self.router, self.router_wan, WAN_ROUTER, self.wan, self.client_if, WAN_CLIENT)
        self.exec(self.lan, "ip", "route", "add", "default", "via", LAN_ROUTER)
        self.exec(self.router, "sysctl", "-q", "-w", "net.ipv4.ip_forward=1")

    def link(self, left_ns, left_if, left_address, right_ns, right_if, right_address):
        run("ip", "link", "add", left_if, "netns", left_ns, "type", "veth", "peer", "name", right_if, "netns",
            right_ns)
        for namespace, interface, address in ((left_ns, left_if, left_address), (right_ns, right_if, right_address)):
            self.exec(namespace, "ip", "addr", "add", address + "/24", "dev", interface)
            self.exec(namespace, "ip", "link", "set", interface, "up")

    def remove(self):
        for namespace in reversed(self.made):
            run("ip", "netns", "del", namespace, check=False)


def start_router(net, directory, upnp):
    """The router's nft chains and miniupnpd in the router namespace (NAT-PMP always, UPnP when asked);
    returns once it listens."""
    rules = os.path.join(directory, "router.nft")
    with open(rules, "w") as f:
        f.write(NFT_CHAINS)
    net.exec(net.router, "nft", "-f", rules)
    conf = os.path.join(directory, "miniupnpd.conf")
    with open(conf, "w") as f:
        f.write(MINIUPNPD_CONF.format(wan=net.router_wan, lan=net.router_lan, upnp="yes" if upnp else "no",
                                      leases=os.path.join(directory, "leases")))
    log = open(os.path.join(directory, "miniupnpd.log"), "w")
    daemon = subprocess.Popen(["ip", "netns", "exec", net.router, "miniupnpd", "-d", "-f", conf, "-P",
                               os.path.join(directory, "miniupnpd.pid")],
                              stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + DAEMON_START_SECONDS
    while ":5351 " not in net.exec(net.router, "ss", "-lun", check=False).stdout:
        if daemon.poll() is not None or time.monotonic() > deadline:
            stop_router(daemon)
            raise Failed("miniupnpd did not start; its log: " + open(log.name).read())
        time.sleep(0.1)
    return daemon


def stop_router(daemon):
    if daemon is None:
        return
    daemon.terminate()
    try:
        daemon.wait(timeout=5)
    except subprocess.TimeoutExpired:
        daemon.kill()
        daemon.wait()


def mapping_rules(net):
    return net.exec(net.router, "nft", "list", "table", "inet", "tirramund_router").stdout


def check_datagram_reaches_host(net):
    """A datagram from the WAN client to the external address and port arrives at the LAN host."""
    listener = subprocess.Popen(
        ["ip", "netns", "exec", net.lan, sys.executable, "-c",
         "import socket,sys;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);"
         f"s.bind(('{LAN_HOST}',{PORT}));s.settimeout({DATAGRAM_SECONDS});print('ready',flush=True);"
         "d,a=s.recvfrom(100);print(d.decode(),a[0],flush=True)"],
        stdout=subprocess.PIPE, text=True)
    try:
        if listener.stdout.readline().strip() != "ready":
            raise Failed("the LAN listener did not start")
        sender = (f"import socket,time\ns=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                  f"for _ in range(10):\n s.sendto(b'from-wan',('{WAN_ROUTER}',{PORT}))\n time.sleep(0.1)\n")
        net.exec(net.wan, sys.executable, "-c", sender)
        line = listener.stdout.readline().strip()
        if line != f"from-wan {WAN_CLIENT}":
            raise Failed(f"no datagram from the WAN client reached the host through the mapping ({line!r})")
    finally:
        listener.kill()
        listener.wait()


def test(args, directory):
    require_prerequisites()
    net = Namespaces()
    daemon = None
    try:
        net.build()
        daemon = start_router(net, directory, upnp=args.protocol == "upnp")

        probe = subprocess.Popen(["ip", "netns", "exec", net.lan, args.probe, args.protocol, str(PORT), str(LEASE)],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            first = probe.stdout.readline().strip()
            print("probe:", first)
            expected = f"mapped protocol={args.protocol} local={LAN_HOST} external={WAN_ROUTER}:{PORT} "
            if not first.startswith(expected) or not first.endswith(" private=0"):
                raise Failed(f"expected a line starting {expected!r}, got {first!r}")
            held = mapping_rules(net)
            if f"{PORT}" not in held or LAN_HOST not in held:
                raise Failed("no nft rule for the mapping:\n" + held)
            check_datagram_reaches_host(net)
            probe.stdin.write("remove\n")
            probe.stdin.flush()
            second = probe.stdout.readline().strip()
            print("probe:", second)
            if second != "unmapped ok" or probe.wait(timeout=PROBE_SECONDS) != 0:
                raise Failed(f"removal failed: {second!r}")
        finally:
            if probe.poll() is None:
                probe.kill()
                probe.wait()
        left = mapping_rules(net)
        if LAN_HOST in left:
            raise Failed("nft rules of the mapping left after removal:\n" + left)
    finally:
        stop_router(daemon)
        net.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--probe", required=True)
    parser.add_argument("--protocol", choices=("upnp", "natpmp"), required=True)
    args = parser.parse_args()
    directory = tempfile.mkdtemp(prefix="tirramund-router-")
    try:
        test(args, directory)
    except Failed as failure:
        print(f"FAILED: {failure}\nfiles kept in {directory}")
        return 1
    except Exception:  # noqa: BLE001 - a broken harness must fail the test, not pass it
        traceback.print_exc()
        print(f"files kept in {directory}")
        return 1
    shutil.rmtree(directory, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
