"""The real program's replies and listings as its clients read them: a client whose home is
shown as its root is never told where its home or its virtual folders lie on the disks
(ftplib, lftp and curl walk into a virtual folder and back out), nor where the program
keeps its account file when a password change fails; a home stored with a closing
backslash still lists its virtual folders; no reply holds a line break, whatever text a
file gives it; and a restart past a file's end is said as such."""

import ftplib
import io
import os
import subprocess
import tempfile
import unittest

import vantorhost
from vantorhost import Vantor, dir_line, lnk_bytes, user_line

TIMEOUT = 20
HOME = "C:\\hidden\\alice"
PUB = "C:\\secret\\pub"
# Any of these in a line tells where something really lies.
REAL = ("hidden", "secret", ":/", ":\\")
ALICE = user_line("alice", "pw", HOME, "rwxr--rwr-", "01000000010", root="True")
DIRS = {"alice": [dir_line(PUB, "pub", "r--r-")]}


class Recording(ftplib.FTP):
    """An ftplib client that keeps every line the server sent on the control connection."""

    def __init__(self):
        super().__init__()
        self.received = []

    def getline(self):
        line = super().getline()
        self.received.append(line)
        return line


def connect(server, user, password="pw"):
    ftp = Recording()
    ftp.connect("127.0.0.1", server.port, timeout=TIMEOUT)
    ftp.login(user, password)
    return ftp


def refusal(call):
    """The reply that refused the call."""
    try:
        call()
    except ftplib.all_errors as error:
        return str(error)
    raise AssertionError("not refused")


def listing(ftp, command="LIST"):
    lines = []
    ftp.retrlines(command, lines.append)
    return lines


def retr(ftp, path):
    data = io.BytesIO()
    ftp.retrbinary("RETR " + path, data.write)
    return data.getvalue()


def serve_pub(server):
    server.put(HOME + "\\a.txt", b"home file")
    server.put(PUB + "\\sub\\p.txt", b"pub file")


class VirtualFoldersOfAHomeShownAsRoot(unittest.TestCase):
    def assertNothingReal(self, lines):
        shown = [line for line in lines if any(real in line for real in REAL)]
        self.assertEqual(shown, [], "lines that name a real folder")

    def test_ftplib_walks_into_a_virtual_folder_and_out(self):
        with Vantor([ALICE], DIRS) as server:
            serve_pub(server)
            ftp = connect(server, "alice")
            self.assertEqual(ftp.pwd(), "/")
            seen = listing(ftp)
            self.assertEqual(seen[-1], "drwxrwxrwx   1 ftp      ftp            0 Apr 30 19:00 <pub>")
            self.assertEqual(ftp.nlst()[-1], "<pub>")
            self.assertEqual(ftp.cwd("<pub>"), '250 CWD command successful. "/<pub>/" is current directory.')
            self.assertEqual(ftp.pwd(), "/<pub>/")
            self.assertEqual(ftp.cwd("sub"), '250 CWD command successful. "/<pub>/sub/" is current directory.')
            self.assertEqual(ftp.pwd(), "/<pub>/sub/")
            self.assertEqual(retr(ftp, "p.txt"), b"pub file")
            # Failures inside name the folder as the client sees it, or nothing.
            self.assertEqual(refusal(lambda: ftp.size("none")), "550 Command failed: Cannot open file /<pub>/sub/none.")
            self.assertEqual(refusal(lambda: ftp.mkd("made")), "550 '/<pub>/sub/made': can't create directory.")
            self.assertEqual(refusal(lambda: retr(ftp, "none")), "500 RETR: Permission denied.")
            self.assertEqual(refusal(lambda: ftp.delete("p.txt")), "550 DELE: Permission denied.")
            seen += listing(ftp, "LIST nothere")
            self.assertEqual(seen[-1], "/<pub>/sub/nothere not found")
            # Up to the folder, then to the root that lists it.
            self.assertEqual(ftp.sendcmd("CDUP"), '250 CWD command successful. "/<pub>/" is current directory.')
            self.assertEqual(ftp.sendcmd("CDUP"), '250 CWD command successful. "/" is current directory.')
            self.assertEqual(ftp.pwd(), "/")
            # The names shown are names to use, also in paths from the root.
            self.assertEqual(retr(ftp, "/<pub>/sub/p.txt"), b"pub file")
            self.assertIn("p.txt", ftp.nlst("/<pub>/sub"))
            self.assertEqual(ftp.cwd("/<pub>/sub"), '250 CWD command successful. "/<pub>/sub/" is current directory.')
            ftp.cwd("/")
            self.assertEqual(refusal(lambda: ftp.sendcmd("SITE EXEC nothere")), '550 Unable to execute: "/nothere" (2)')
            self.assertEqual(ftp.sendcmd("SITE COPY /<pub>/sub/p.txt /copy.txt"), "230 SITE COPY command successful!")
            with open(server.path(HOME + "\\copy.txt"), "rb") as f:
                self.assertEqual(f.read(), b"pub file")
            ftp.quit()
            self.assertNothingReal(ftp.received + seen)

    def test_lftp_walks_into_a_virtual_folder_and_out(self):
        with Vantor([ALICE], DIRS) as server, tempfile.TemporaryDirectory() as local:
            serve_pub(server)
            got = os.path.join(local, "got.txt")
            script = ("set net:max-retries 1; set net:timeout 20; set cmd:fail-exit yes; "
                      "cls -1; cd '<pub>'; cd sub; get p.txt -o %s; cls -1; cd ..; cd ..; cls -1; quit" % got)
            result = subprocess.run(["lftp", "-d", "-u", "alice,pw", "-p", str(server.port), "-e", script,
                                     "127.0.0.1"], capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(got, "rb") as f:
                self.assertEqual(f.read(), b"pub file")
            # The virtual folder is a folder of the root, as lftp sees it.
            self.assertEqual(result.stdout.decode().splitlines(), ["<pub>/", "a.txt", "p.txt", "<pub>/", "a.txt"])
            received = [line[5:] for line in result.stderr.decode(errors="replace").splitlines()
                        if line.startswith("<--- ")]
            self.assertIn('250 CWD command successful. "/<pub>/sub/" is current directory.', received)
            self.assertNothingReal(received)

    def test_curl_fetches_and_lists_inside_a_virtual_folder(self):
        with Vantor([ALICE], DIRS) as server:
            serve_pub(server)
            url = "ftp://127.0.0.1:%d/%%3Cpub%%3E/sub/" % server.port
            dialogue = []
            for target, expected in ((url + "p.txt", b"pub file"), (url, None)):
                done = subprocess.run(["curl", "-s", "-S", "-v", "--max-time", "20", "--user", "alice:pw", target],
                                      capture_output=True, timeout=30)
                self.assertEqual(done.returncode, 0, done.stderr)
                if expected:
                    self.assertEqual(done.stdout, expected)
                else:
                    self.assertTrue(done.stdout.decode().splitlines()[-1].endswith(" p.txt"), done.stdout)
                dialogue += [line[2:] for line in done.stderr.decode(errors="replace").splitlines()
                             if line.startswith("< ")]
            self.assertIn('250 CWD command successful. "/<pub>/sub/" is current directory.', dialogue)
            self.assertNothingReal(dialogue)


class HomeFolders(unittest.TestCase):
    def test_a_home_stored_with_a_closing_backslash_lists_its_virtual_folders(self):
        users = [user_line("bob", "pw", "C:\\ftp\\bob\\", "r--r--r-r-"),
                 user_line("carol", "pw", "C:\\ftp\\carol\\", "r--r--r-r-", root="True")]
        dirs = {"bob": [dir_line(PUB, "pub")], "carol": [dir_line(PUB, "pub")]}
        with Vantor(users, dirs) as server:
            server.mkdir(PUB)
            for user, entry in (("bob", "<pub>->" + PUB), ("carol", "<pub>")):
                server.mkdir("C:\\ftp\\%s" % user)
                ftp = connect(server, user)
                self.assertEqual(ftp.nlst()[-1:], [entry], user)
                ftp.quit()


class ReplyLines(unittest.TestCase):
    def test_a_shortcut_whose_target_holds_line_breaks_gives_one_reply_line(self):
        # Anyone who may upload can leave a shortcut whose target text reads as replies.
        injected = ("\r\n150 Opening data connection for x.\r\n226 File sent ok\r\n"
                    "227 Entering Passive Mode (10,6,6,6,4,1).")
        users = [user_line("mallory", "pw", "C:\\shared", "rw----rw--"),
                 user_line("victim", "pw", "C:\\shared", "r-----r---")]
        with Vantor(users) as server:
            server.mkdir("C:\\shared")
            mallory = connect(server, "mallory")
            mallory.storbinary("STOR evil.lnk", io.BytesIO(lnk_bytes("C:\\shared\\gone" + injected)))
            mallory.quit()
            victim = connect(server, "victim")
            self.assertEqual(refusal(lambda: retr(victim, "evil.lnk")),
                             "501 Cannot RETR. Cannot open file C:\\shared\\gone 150 Opening data connection for x. "
                             "226 File sent ok 227 Entering Passive Mode (10,6,6,6,4,1).")
            # The replies that follow are the answers to the commands that follow.
            self.assertEqual(victim.sendcmd("NOOP"), "200 Ok. Parameter was ''.")
            self.assertTrue(victim.sendcmd("PASV").startswith("227 Entering Passive Mode (127,0,0,1,"))
            self.assertEqual(victim.sendcmd("TYPE I"), "200 Type set to I.")
            # Its listing line is one line too, its control characters shown as '?'.
            lines = listing(victim)
            self.assertEqual(len(lines), 3, lines)
            self.assertTrue(lines[-1].endswith("evil.lnk->C:\\shared\\gone??150 Opening data connection for x.??"
                                               "226 File sent ok??227 Entering Passive Mode (10,6,6,6,4,1)."), lines)
            victim.quit()


class FailureReplies(unittest.TestCase):
    def test_a_password_change_that_cannot_be_stored_names_no_folder_of_the_server(self):
        users = [user_line("alice", "pw", HOME, "rwxr--rwr-", "00000000001", root="True")]
        with Vantor(users) as server:
            server.mkdir(HOME)
            ftp = connect(server, "alice")
            # The account file goes while she is logged in: it can be neither read nor
            # written, and it lies in the program folder, which no client is shown.
            os.remove(server.file("Users.dat"))
            self.assertEqual(refusal(lambda: ftp.sendcmd("SITE PASSWD new")),
                             "500 Unable to fulfill the SITE PASSWD request!")
            # The administrator is told where and why.
            server.log_once_it_holds("SITE PASSWD: Cannot open file ")
            ftp.quit()

    def test_a_restart_past_the_end_of_a_file_says_so(self):
        with Vantor([ALICE], DIRS) as server:
            server.put(HOME + "\\a.txt", b"home file")
            ftp = connect(server, "alice")
            ftp.voidcmd("TYPE I")
            for offset in (10, 9223372036854775807):
                with self.subTest(offset=offset):
                    conn = ftp.transfercmd("RETR a.txt", rest=str(offset))
                    try:
                        self.assertEqual(conn.recv(1), b"")
                    except ConnectionResetError:
                        pass  # nothing came either
                    conn.close()
                    self.assertEqual(refusal(ftp.voidresp),
                                     "501 Cannot RETR. Restart at byte %d lies past the end of the file (9 bytes)"
                                     % offset)
            # At the end exactly there is nothing left to send, and that is no failure.
            data = io.BytesIO()
            self.assertEqual(ftp.retrbinary("RETR a.txt", data.write, rest="9"), "226 File sent ok")
            self.assertEqual(data.getvalue(), b"")
            ftp.quit()


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
