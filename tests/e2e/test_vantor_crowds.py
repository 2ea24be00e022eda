"""The real program against crowds of loopback addresses, as any botnet or address block
has them: thousands of addresses that guess one wrong password each and hang up, with
hundreds of connections that stay and send wrong password after wrong password (the
program keeps a bounded table of the addresses' pauses; none may make a fresh address
wait), and a thousand connections from a hundred addresses that take every place and
never log in. Meanwhile a user from a fresh address logs in at once."""

import resource
import time
import unittest

import crowd
import vantorhost
from crowd import hold_places, line, log_in, login_wait
from vantorhost import Vantor, user_line, wait_for

TIMEOUT = 20
DEMO = user_line("demo", "demo", "C:\\ftp\\demo", "rwx---rw--")
# The program's figures: the addresses whose pause it keeps, its client places, and the
# connections one address may have waiting for their login.
PAUSED_ADDRESSES = 4096
PLACES = 999
WAITING_LOGINS = 10
# A fresh address's login is answered within this, however many others guess.
ANSWERED_WITHIN = 1.0
# The crowd's time at most.
FLOOD_SECONDS = 30


class LogCount:
    """How many lines of the program's activity log so far hold text, counted as they come."""

    def __init__(self, server, text):
        self.lines, self.text, self.seen, self.count = server.run.lines, text, 0, 0

    def __call__(self):
        end = len(self.lines)
        self.count += sum(self.text in line for line in self.lines[self.seen:end])
        self.seen = end
        return self.count


class Crowds(unittest.TestCase):
    def test_a_fresh_address_logs_in_at_once_while_thousands_of_addresses_guess(self):
        with Vantor([DEMO]) as server:
            server.mkdir("C:\\ftp\\demo")
            denials = LogCount(server, " denied access!")
            # Stopped once the logins below are done; FLOOD_SECONDS bounds it otherwise.
            with crowd.Flood(server.port, FLOOD_SECONDS) as flood:
                # Several times more refused addresses than the table of pauses holds.
                wait_for(lambda: denials() > 4 * PAUSED_ADDRESSES, "the crowd's refusals", FLOOD_SECONDS / 2)
                waits = []
                for source in ("127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"):
                    reply, waited = login_wait(server.port, source)
                    self.assertEqual(reply, "230 User demo logged in.", source)
                    waits.append(waited)
                    # Spread over the crowd's pauses: a second holds several rounds of them.
                    time.sleep(0.5)
            self.assertLess(max(waits), ANSWERED_WITHIN, waits)
            self.assertGreater(flood.refused, 4 * PAUSED_ADDRESSES)
            self.assertGreater(flood.stayed, 0)

    def test_a_new_user_logs_in_while_connections_from_a_hundred_addresses_hold_every_place(self):
        # This process holds every place's connection; the program raises its own limit.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        needed = PLACES + 200
        if hard != resource.RLIM_INFINITY and hard < needed:
            self.skipTest("%d descriptors needed, %d allowed" % (needed, hard))
        if soft != resource.RLIM_INFINITY and soft < needed:
            resource.setrlimit(resource.RLIMIT_NOFILE, (needed, hard))
            self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        holders = []
        self.addCleanup(lambda: [client[0].close() for client in holders])
        with Vantor([DEMO]) as server:
            server.mkdir("C:\\ftp\\demo")
            # One address has as many connections waiting for their login as it may: the
            # next is turned away at once.
            held, refused = hold_places(server.port, WAITING_LOGINS + 1, per_address=WAITING_LOGINS + 1)
            holders += held
            self.assertEqual(refused, ["421 Too many connections from your address."])
            held, refused = hold_places(server.port, PLACES - WAITING_LOGINS, first=1)
            holders += held
            self.assertEqual(refused, [])
            # Every place is held. A new user takes the place of the connection that has
            # waited longest, which is told so and closed.
            reply, waited, user = log_in(server.port, "127.0.4.1")
            holders.append(user)
            self.assertEqual(reply, "230 User demo logged in.")
            self.assertLess(waited, ANSWERED_WITHIN)
            told, rest = line(holders[0])
            self.assertEqual(told, "421 Too many users connected.")
            self.assertEqual(line(rest)[0], "", "closed after the reply")
            # A second new user, while the first stays, takes the next one's place; the
            # others hold on.
            self.assertEqual(login_wait(server.port, "127.0.4.2")[0], "230 User demo logged in.")
            self.assertEqual(line(holders[1])[0], "421 Too many users connected.")
            holders[2][0].sendall(b"NOOP\r\n")
            self.assertEqual(line(holders[2])[0], "200 Ok. Parameter was ''.")
            server.log_once_it_holds(" 421 Too many users connected.", 2, TIMEOUT)


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
