"""The real program's passive ports under a client that lists again and again: each listing
leaves the port the server closed waiting out its time (TIME_WAIT), and the system's range
of such ports is soon full of them. PASV must still find a port, for that client and for a
bystander. The test runs in a network namespace of its own, where it narrows the range to
a few ports, so that a short loop uses it up and no port of the machine is touched; where
this machine allows no such namespace it is skipped, and says so."""

import os
import socket
import struct
import subprocess
import sys
import unittest

import vantorhost
from vantorhost import Vantor, user_line

TIMEOUT = 30
INSIDE = "VANTOR_TEST_OWN_NETWORK"
RANGE = (40000, 40019)
BOB = [user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--", root="True")]


def bring_loopback_up():
    siocgifflags, siocsifflags, up = 0x8913, 0x8914, 1
    with socket.socket() as s:
        import fcntl
        request = struct.pack("16sh", b"lo", 0)
        flags = struct.unpack("16sh", fcntl.ioctl(s, siocgifflags, request)[:18])[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sh", b"lo", flags | up))


def connection_from(port, address):
    """A connection to address from a loopback port of its own choosing, outside the range
    the namespace narrowed (the system's own pick would find it full too)."""
    conn = socket.socket()
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    conn.bind(("127.0.0.1", port))
    conn.settimeout(TIMEOUT)
    conn.connect(address)
    return conn


class Client:
    """A control connection from a port of its own; its data connections from others."""

    def __init__(self, server, port):
        self.ftp = vantorhost.ftplib.FTP()
        self.ftp.sock = connection_from(port, ("127.0.0.1", server.port))
        self.ftp.af = socket.AF_INET
        self.ftp.file = self.ftp.sock.makefile("r", encoding=self.ftp.encoding)
        self.ftp.welcome = self.ftp.getresp()
        self.ftp.login("bob", "pw")

    def nlst(self, data_port):
        reply = self.ftp.sendcmd("PASV")
        if not reply.startswith("227 "):
            raise AssertionError(reply)
        conn = connection_from(data_port, vantorhost.ftplib.parse227(reply))
        self.ftp.sendcmd("NLST")
        names = bytearray()
        while True:
            block = conn.recv(65536)
            if not block:
                break
            names += block
        conn.close()
        if self.ftp.voidresp() != "226 File sent ok":
            raise AssertionError("no 226")
        return names.decode().split("\r\n")[:-1]


class PassivePorts(unittest.TestCase):
    def test_a_client_that_lists_again_and_again_leaves_passive_ports_for_everyone(self):
        if os.environ.get(INSIDE) != "1":
            self.skipTest("runs inside a network namespace of its own")
        bring_loopback_up()
        with open("/proc/sys/net/ipv4/ip_local_port_range", "w") as f:
            f.write("%d %d" % RANGE)
        with Vantor(BOB) as server:
            server.put("C:\\ftp\\bob\\a.txt", b"a")
            lister, bystander = Client(server, 45001), Client(server, 45002)
            ports = RANGE[1] - RANGE[0] + 1
            # Three times the range: every port is left waiting out its time, twice over.
            for i in range(3 * ports):
                self.assertEqual(lister.nlst(50000 + i), [".", "..", "a.txt"], i)
                if i % ports == ports - 1:
                    self.assertEqual(bystander.nlst(51000 + i), [".", "..", "a.txt"], i)
            lister.ftp.quit()
            bystander.ftp.quit()


def run_inside_own_network():
    """The test again, in a network namespace of its own; None when none can be made."""
    env = dict(os.environ, **{INSIDE: "1"})
    command = [sys.executable, os.path.abspath(__file__), vantorhost.program()]
    for unshare in (["unshare", "-n"], ["unshare", "-r", "-n"]):
        try:
            probe = subprocess.run(unshare + ["true"], capture_output=True, timeout=TIMEOUT)
        except OSError:
            return None
        if probe.returncode == 0:
            return subprocess.run(unshare + command, env=env, timeout=240).returncode
    return None


if __name__ == "__main__":
    vantorhost.program()
    if os.environ.get(INSIDE) == "1":
        unittest.main()
    code = run_inside_own_network()
    if code is None:
        print("SKIPPED: this machine allows no network namespace of the test's own (unshare -n)")
        sys.exit(0)
    sys.exit(code)
