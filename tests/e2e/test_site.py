"""SITE and HELP against the real program with Python's ftplib: the command list, each
sub-command with its replies, the command mask, the access refusals (read-only rights,
paths that climb out of the home), SITE ZIP building an archive that unzip accepts and
SITE UNZIP giving the files back byte for byte, and PASSWD. The accounts are stored as the
settings dialog writes them: homes and ".dir" folders with backslashes, while the clients
name files with '/' or by names relative to the current folder."""

import ftplib
import io
import os
import random
import select
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import vantorhost
from vantorhost import Vantor, dir_line, user_line

TIMEOUT = 30
ALL_RIGHTS = "rwxrwxrwrw"
ALL_COMMANDS = "11111111111"

COMMAND_LIST = [
    "214- Vantor supports the following SITE commands:",
    "214-   Shell commands:",
    "214-       COPY     RENAME     ATTRIB",
    "214-       DELETE   CALL       ZIP      UNZIP",
    "214-   Other commands:",
    "214-       EXEC     PASSWD",
    "214  End of command list!",
]

USERS = [
    user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS),
    # Rights at home and in the folder of the ".dir" file.
    user_line("bob", "secret", "C:\\homes\\bob", ALL_RIGHTS, ALL_COMMANDS),
    user_line("carol", "secret", "C:\\homes\\carol", ALL_RIGHTS, "10000000000"),
    user_line("eve", "secret", "C:\\homes\\eve", "r-----r---", ALL_COMMANDS),
    user_line("frank", "secret", "C:\\homes\\frank", ALL_RIGHTS, "00001000000"),
    # Files may be read and written at home, folders neither made nor removed.
    user_line("gina", "secret", "C:\\homes\\gina", "r-x---rw--", ALL_COMMANDS),
    user_line("hal", "secret", "C:\\homes\\hal", ALL_RIGHTS, ALL_COMMANDS, root="True"),
]
DIRS = {"bob": [dir_line("C:\\shared", "shared", "rwxrw")]}
SETTINGS = {"Anonymous": {"Allow": "0"}, "StartUp": {"ServiceTray": "0"}}


def reply(ftp, command):
    """Sends a command and returns its whole reply, whatever its code."""
    ftp.putcmd(command)
    return ftp.getmultiline()


class SiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = Vantor(USERS, DIRS, SETTINGS)
        for name in ("alice", "bob", "carol", "eve", "frank", "gina", "hal"):
            cls.host.mkdir("C:\\homes\\" + name)
        cls.host.mkdir("C:\\shared")
        cls.host.start()

    @classmethod
    def tearDownClass(cls):
        cls.host.__exit__(None, None, None)

    def login(self, name, password="secret"):
        ftp = ftplib.FTP()
        self.addCleanup(ftp.close)
        ftp.connect("127.0.0.1", self.host.port, timeout=TIMEOUT)
        ftp.login(name, password)
        return ftp

    def home(self, name, *parts):
        return self.host.path("\\".join(("C:\\homes", name) + parts))

    def site(self, name, *parts):
        """The path of a file of a home as a SITE command names it (with its drive and '/')."""
        return "/".join(("C:/homes", name) + parts)

    def write(self, name, relative, data):
        with open(self.home(name, relative), "wb") as f:
            f.write(data)

    def read(self, name, relative):
        with open(self.home(name, relative), "rb") as f:
            return f.read()

    # ---- The command list and the mask --------------------------------------------

    def test_command_list_for_every_spelling(self):
        ftp = self.login("alice")
        for line in ("SITE HELP", "SITE SITE", "HELP SITE", "help help"):
            self.assertEqual(reply(ftp, line), "\n".join(COMMAND_LIST), line)
        self.assertEqual(reply(ftp, "HELP"), "500 'HELP': command not understood.")
        self.assertEqual(reply(ftp, "SITE"), "500 'SITE': command not understood.")

    def test_the_mask_decides_each_sub_command(self):
        carol = self.login("carol")
        self.assertEqual(reply(carol, "SITE HELP"), "\n".join(COMMAND_LIST))
        for line in ("SITE COPY a b", "SITE DELETE a", "SITE EXEC a", "SITE PASSWD x", "SITE ZIP FIL:a DIR:b LST:c"):
            self.assertEqual(reply(carol, line), "501 Permission denied", line)
        # Position 5 (the blank after FOO is at 4) is frank's only '1'.
        frank = self.login("frank")
        self.assertEqual(reply(frank, "SITE FOO x"), "500 'SITE': command not understood.")
        self.assertEqual(reply(frank, "SITE ATTRIB x"), "500 'SITE': command not understood.")
        self.assertEqual(reply(frank, "SITE HELP"), "501 Permission denied")
        alice = self.login("alice")
        for line in ("SITE CALL x", "SITE TYPE x", "SITE ATTRIB +r x"):
            self.assertEqual(reply(alice, line), "500 'SITE': command not understood.", line)

    def test_before_login_no_session_lends_its_rights(self):
        self.login("alice")  # takes a slot, possibly slot 0
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", self.host.port, timeout=TIMEOUT)
        self.addCleanup(ftp.close)
        for line in ("SITE HELP", "HELP SITE", "SITE COPY a b", "SITE PASSWD x"):
            self.assertEqual(reply(ftp, line), "530 Please login with USER and PASS.", line)

    # ---- Copy, rename, delete -------------------------------------------------------

    def test_copy_rename_and_delete(self):
        ftp = self.login("alice")
        a = lambda *parts: self.site("alice", *parts)
        self.write("alice", "a.txt", b"alpha\r\n")
        self.write("alice", "my file.txt", b"with a blank")
        self.assertEqual(reply(ftp, "SITE COPY %s %s" % (a("a.txt"), a("b.txt"))), "230 SITE COPY command successful!")
        self.assertEqual(self.read("alice", "b.txt"), b"alpha\r\n")
        self.assertEqual(reply(ftp, 'SITE COPY "%s" %s' % (a("my file.txt"), a("c.txt"))),
                         "230 SITE COPY command successful!")
        self.assertEqual(self.read("alice", "c.txt"), b"with a blank")
        self.assertEqual(reply(ftp, "HELP COPY %s %s" % (a("a.txt").replace("/", "\\"), a("d.txt"))),
                         "230 SITE COPY command successful!")
        self.assertEqual(self.read("alice", "d.txt"), b"alpha\r\n")

        os.mkdir(self.home("alice", "sub"))
        self.assertEqual(reply(ftp, "SITE RENAME %s %s" % (a("b.txt"), a("sub", "e.txt"))),
                         "230 SITE RENAME command successful!")
        self.assertFalse(os.path.exists(self.home("alice", "b.txt")))
        self.assertEqual(self.read("alice", "sub/e.txt"), b"alpha\r\n")
        # A rename never replaces.
        self.assertEqual(reply(ftp, "SITE RENAME %s %s" % (a("sub", "e.txt"), a("c.txt"))),
                         "501 Unable to fulfill the SITE RENAME request!")

        self.assertEqual(reply(ftp, "SITE DELETE %s" % a("c.txt")), "230 SITE DELETE command successful!")
        self.assertFalse(os.path.exists(self.home("alice", "c.txt")))
        # A file is deleted in the folder that was decided on, not moved to the trash.
        self.assertFalse(os.path.exists(os.path.join(self.host.data, "Trash", "files", "c.txt")))

    def test_failed_operations_and_missing_names(self):
        ftp = self.login("alice")
        a = lambda *parts: self.site("alice", *parts)
        self.assertEqual(reply(ftp, "SITE COPY %s %s" % (a("none.txt"), a("x.txt"))),
                         "501 Unable to fulfill the SITE COPY request!")
        self.assertEqual(reply(ftp, "SITE DELETE %s" % a("none.txt")),
                         "501 Unable to fulfill the SITE DELETE command request!")
        self.assertEqual(reply(ftp, "SITE RENAME %s %s" % (a("none.txt"), a("x.txt"))),
                         "501 Unable to fulfill the SITE RENAME request!")
        # No name at all names no file (it would be the current folder).
        self.assertEqual(reply(ftp, "SITE DELETE"), "501 Unable to fulfill the SITE DELETE command request!")
        self.assertEqual(reply(ftp, "SITE COPY %s" % a("a.txt")), "501 Unable to fulfill the SITE COPY request!")
        self.assertTrue(os.path.isdir(self.home("alice")))

    def test_names_of_the_current_folder_and_of_a_virtual_folder(self):
        # Relative names get the current folder in front, with a doubled separator after
        # it; the home and the ".dir" folder are stored with backslashes.
        self.write("bob", "a.txt", b"bob")
        bob = self.login("bob")
        self.assertEqual(reply(bob, "SITE COPY a.txt b.txt"), "230 SITE COPY command successful!")
        self.assertEqual(self.read("bob", "b.txt"), b"bob")
        self.assertEqual(reply(bob, "SITE RENAME b.txt c.txt"), "230 SITE RENAME command successful!")
        self.assertEqual(self.read("bob", "c.txt"), b"bob")
        self.assertEqual(reply(bob, "SITE DELETE c.txt"), "230 SITE DELETE command successful!")
        self.assertFalse(os.path.exists(self.home("bob", "c.txt")))
        self.assertRegex(reply(bob, "SITE EXEC a.txt"), r'^550 Unable to execute: "C:/homes/bob/+a\.txt" \(5\)$')
        self.assertEqual(reply(bob, "SITE ZIP FIL:a.zip DIR:C:\\homes\\bob LST:a.txt"), "230 SITE ZIP command successful!")
        self.assertTrue(os.path.exists(self.home("bob", "a.zip")))
        os.mkdir(self.home("bob", "out"))
        self.assertEqual(reply(bob, "SITE UNZIP FIL:C:/homes/bob/a.zip DIR:C:/homes/bob/out LST:"), "230 SITE UNZIP command successful!")
        self.assertEqual(self.read("bob", "out/a.txt"), b"bob")

        shared = self.host.path("C:\\shared")
        with open(os.path.join(shared, "s.txt"), "wb") as f:
            f.write(b"shared")
        self.assertEqual(reply(bob, "SITE COPY C:/shared/s.txt C:\\shared\\t.txt"), "230 SITE COPY command successful!")
        with open(os.path.join(shared, "t.txt"), "rb") as f:
            self.assertEqual(f.read(), b"shared")
        # Other users' homes stay out of reach, however the separators are written.
        self.write("eve", "e.txt", b"eve's")
        self.assertEqual(reply(bob, "SITE COPY C:\\homes\\eve\\e.txt mine.txt"), "501 Permission denied!")
        self.assertEqual(reply(bob, "SITE COPY C://homes//bob//..//eve//e.txt mine.txt"), "501 Permission denied!")
        self.assertFalse(os.path.exists(self.home("bob", "mine.txt")))

    def test_refusals_at_the_access_check(self):
        # Read-only rights: nothing is written, and nothing moves out.
        self.write("eve", "a.txt", b"eve")
        eve = self.login("eve")
        e = lambda *parts: self.site("eve", *parts)
        self.assertEqual(reply(eve, "SITE COPY %s %s" % (e("a.txt"), e("b.txt"))), "501 Permission denied!")
        self.assertEqual(reply(eve, "SITE RENAME %s %s" % (e("a.txt"), e("b.txt"))), "501 Permission denied!")
        self.assertEqual(reply(eve, "SITE DELETE %s" % e("a.txt")), "501 Permission denied!")
        self.assertEqual(self.read("eve", "a.txt"), b"eve")

        # Out of the home, by another home's path or by climbing.
        alice = self.login("alice")
        a = lambda *parts: self.site("alice", *parts)
        self.write("eve", "secret.txt", b"eve's")
        self.assertEqual(reply(alice, "SITE COPY %s %s" % (e("secret.txt"), a("mine.txt"))), "501 Permission denied!")
        self.assertEqual(reply(alice, "SITE COPY %s/../eve/secret.txt %s" % (a(), a("mine.txt"))),
                         "501 Permission denied!")
        self.assertEqual(reply(alice, "SITE EXEC %s/../../../../../../bin/true" % a()), "501 Execute: Permission denied!")
        self.assertFalse(os.path.exists(self.home("alice", "mine.txt")))
        # The home folder itself never goes.
        self.assertEqual(reply(alice, "SITE DELETE %s" % a()), "501 Permission denied!")
        self.assertEqual(reply(alice, "SITE DELETE %s/sub/.." % a()), "501 Permission denied!")
        self.assertEqual(reply(alice, "SITE RENAME %s/ %s/moved" % (a(), a())), "501 Permission denied!")
        self.assertTrue(os.path.isdir(self.home("alice")))

    def test_folders_made_moved_or_removed_need_the_folder_right(self):
        os.makedirs(self.home("gina", "dir", "inner"))
        self.write("gina", "f.txt", b"f")
        self.write("gina", os.path.join("dir", "inner", "i.txt"), b"i")
        gina = self.login("gina")
        with self.assertRaises(ftplib.error_perm):
            gina.mkd("made")
        for line in ("SITE COPY dir copy", "SITE COPY d* copies", "SITE RENAME dir/inner moved", "SITE DELETE dir",
                     "SITE COPY f.txt newfolder/f2.txt"):
            self.assertEqual(reply(gina, line), "501 Permission denied!", line)
        self.assertEqual(sorted(os.listdir(self.home("gina"))), ["dir", "f.txt"])
        self.assertEqual(os.listdir(self.home("gina", "dir", "inner")), ["i.txt"])
        # Files alone need no folder right.
        self.assertEqual(reply(gina, "SITE COPY f.txt f2.txt"), "230 SITE COPY command successful!")

        # With the right, the same commands make, move and remove folders.
        os.makedirs(self.home("alice", "tree", "inner"))
        self.write("alice", os.path.join("tree", "inner", "i.txt"), b"i")
        alice = self.login("alice")
        for line in ("SITE COPY tree tree2", "SITE RENAME tree2/inner moved", "SITE COPY tree/inner/i.txt new/i2.txt",
                     "SITE DELETE tree2"):
            self.assertEqual(reply(alice, line), "230 SITE %s command successful!" % line.split()[1], line)
        self.assertEqual(self.read("alice", "moved/i.txt"), b"i")
        self.assertEqual(self.read("alice", "new/i2.txt"), b"i")
        self.assertFalse(os.path.exists(self.home("alice", "tree2")))

    def test_a_path_from_the_root_of_a_home_as_root_client(self):
        self.write("hal", "hello.txt", b"hello")
        os.mkdir(self.home("hal", "sub"))
        hal = self.login("hal")
        hal.cwd("/sub")
        data = []
        hal.retrbinary("RETR /hello.txt", data.append)
        self.assertEqual(b"".join(data), b"hello")
        self.assertEqual(reply(hal, "SITE COPY /hello.txt /copy.txt"), "230 SITE COPY command successful!")
        self.assertEqual(self.read("hal", "copy.txt"), b"hello")
        self.assertEqual(reply(hal, "SITE RENAME \\copy.txt /sub/moved.txt"), "230 SITE RENAME command successful!")
        self.assertEqual(self.read("hal", "sub/moved.txt"), b"hello")
        self.assertEqual(reply(hal, "SITE DELETE /sub/moved.txt"), "230 SITE DELETE command successful!")
        self.assertFalse(os.path.exists(self.home("hal", "sub", "moved.txt")))
        # A name without the root stays in the current folder.
        self.assertEqual(reply(hal, "SITE COPY /hello.txt here.txt"), "230 SITE COPY command successful!")
        self.assertEqual(self.read("hal", "sub/here.txt"), b"hello")

    # ---- Program start --------------------------------------------------------------

    def test_exec_starts_a_program_of_the_home_only(self):
        ftp = self.login("alice")
        a = lambda *parts: self.site("alice", *parts)
        self.assertEqual(reply(ftp, "SITE EXEC %s" % a("nothere.sh")), '550 Unable to execute: "%s" (2)' % a("nothere.sh"))
        self.assertEqual(reply(ftp, "SITE EXEC C:/bin/true"), "501 Execute: Permission denied!")
        self.write("alice", "plain.sh", b"#!/bin/sh\nexit 0\n")
        self.assertEqual(reply(ftp, "SITE EXEC %s" % a("plain.sh")), '550 Unable to execute: "%s" (5)' % a("plain.sh"))

        fifo = os.path.join(self.host.tmp, "exec-out")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        self.write("alice", "run.sh", ('#!/bin/sh\necho "ran $#" > "%s"\n' % fifo).encode())
        os.chmod(self.home("alice", "run.sh"), 0o755)
        # Arguments after the program are not passed.
        self.assertEqual(reply(ftp, "SITE EXEC %s one two" % a("run.sh")), "230 SITE EXEC command successful!")
        output = b""
        for _ in range(100):
            if b"\n" in output:
                break
            ready, _, _ = select.select([reader], [], [], 0.1)
            if ready:
                output += os.read(reader, 256)
        self.assertEqual(output, b"ran 0\n")

    # ---- Archives -------------------------------------------------------------------

    def test_zip_and_unzip_round_trip(self):
        ftp = self.login("alice")
        os.mkdir(self.home("alice", "pack"))
        contents = {name: random.Random(name).randbytes(size)
                    for name, size in (("x.txt", 70000), ("y.bin", 1), ("z z.dat", 4096))}
        for name, data in contents.items():
            self.write("alice", os.path.join("pack", name), data)
        folder = self.site("alice", "pack")
        # A name without a folder: the archive goes into DIR.
        self.assertEqual(reply(ftp, "SITE ZIP FIL:a.zip DIR:%s LST:x.txt, y.bin,z z.dat" % folder.replace("/", "\\")),
                         "230 SITE ZIP command successful!")
        archive = self.home("alice", "pack", "a.zip")
        test = subprocess.run(["unzip", "-t", archive], capture_output=True, timeout=60)
        self.assertEqual(test.returncode, 0, test.stdout + test.stderr)
        listing = subprocess.run(["unzip", "-Z1", archive], capture_output=True, timeout=60, text=True)
        self.assertEqual(sorted(listing.stdout.split("\n")[:-1]), sorted(contents))

        os.mkdir(self.home("alice", "out"))
        self.assertEqual(reply(ftp, "SITE UNZIP FIL:%s DIR:%s LST:" % (self.site("alice", "pack", "a.zip"), self.site("alice", "out"))),
                         "230 SITE UNZIP command successful!")
        for name, data in contents.items():
            self.assertEqual(self.read("alice", os.path.join("out", name)), data, name)
        # Only the names asked for.
        os.mkdir(self.home("alice", "one"))
        self.assertEqual(reply(ftp, "SITE UNZIP FIL:%s DIR:%s LST:y.bin" % (self.site("alice", "pack", "a.zip"), self.site("alice", "one"))),
                         "230 SITE UNZIP command successful!")
        self.assertEqual(os.listdir(self.home("alice", "one")), ["y.bin"])

    def test_archive_arguments_and_failures(self):
        ftp = self.login("alice")
        home = self.site("alice")
        self.assertEqual(reply(ftp, "SITE ZIP a.zip"), "550 Wrong parameters...(FIL)")
        self.assertEqual(reply(ftp, "SITE ZIP FIL:a.zip"), "550 Wrong parameters...(DIR)")
        self.assertEqual(reply(ftp, "SITE UNZIP FIL:a.zip DIR:%s" % home), "550 Wrong parameters...(LST)")
        # A name of the list that climbs out of DIR would put any file into the archive.
        self.write("eve", "secret.txt", b"eve's")
        self.assertEqual(reply(ftp, "SITE ZIP FIL:a.zip DIR:%s LST:../eve/secret.txt" % home), "501 Permission denied!")
        self.assertEqual(reply(ftp, "SITE ZIP FIL:C:/tmp/a.zip DIR:%s LST:x" % home), "501 Permission denied!")
        self.assertEqual(reply(ftp, "SITE UNZIP FIL:a.zip DIR:C:/tmp LST:"), "501 Permission denied!")
        self.assertFalse(os.path.exists(self.home("alice", "a.zip")))
        # Nothing to add, nothing to extract: not reported as done, and the first reason
        # is given, with the names the client gave.
        self.assertEqual(reply(ftp, "SITE ZIP FIL:empty.zip DIR:%s LST:none.txt" % home),
                         "501 Unable to fulfill the SITE ZIP request! File not found: %s/none.txt" % home)
        self.assertEqual(reply(ftp, "SITE UNZIP FIL:none.zip DIR:%s LST:" % home),
                         "501 Unable to fulfill the SITE UNZIP request! Error - no zip file specified")
        # A folder is no archive: its name has no entries (no error of the scan), and it
        # is neither unpacked nor written into.
        os.makedirs(self.home("alice", "folder.zip"), exist_ok=True)
        self.assertEqual(reply(ftp, "SITE UNZIP FIL:folder.zip DIR:%s LST:" % home),
                         "501 Unable to fulfill the SITE UNZIP request! Error - no zip file specified")
        self.write("alice", "in.txt", b"in")
        self.assertEqual(reply(ftp, "SITE ZIP FIL:folder.zip DIR:%s LST:in.txt" % home),
                         "501 Unable to fulfill the SITE ZIP request! Not a zip archive: %s/folder.zip" % home)
        self.assertEqual(os.listdir(self.home("alice", "folder.zip")), [])

    # ---- Password -------------------------------------------------------------------

    def test_passwd_changes_the_users_own_password(self):
        ftp = self.login("frank")
        self.assertEqual(reply(ftp, "SITE PASSWD other"), "501 Permission denied")
        ftp = self.login("alice")
        # A password that the account file would not give back as set is refused, and the
        # password stays: a character the stored form cannot hold, and 'X' (stored as a
        # blank) at either end, which the file's trimmed field would lose.
        for line, text in (('SITE PASSWD pa"ss', 'hold the character "'),
                           ("SITE PASSWD X", "begin or end with the character X"),
                           ("SITE PASSWD helloX", "begin or end with the character X"),
                           ("SITE PASSWD Xhello", "begin or end with the character X")):
            self.assertEqual(reply(ftp, line), "501 The new password may not %s." % text, line)
        # No new password, or only blanks: refused, and the password stays.
        for line in ("SITE PASSWD", "SITE PASSWD ", "SITE PASSWD    "):
            self.assertEqual(reply(ftp, line), "501 A new password is required.", repr(line))
        for password in ("", "hello"):
            with self.assertRaises(ftplib.error_perm):
                self.login("alice", password)
        self.login("alice", "secret")
        self.assertEqual(reply(ftp, "SITE PASSWD new pass "), "230 SITE PASSWD command successful!")
        try:
            with self.assertRaises(ftplib.error_perm):
                self.login("alice", "secret")
            self.login("alice", "new pass")
            with open(self.host.file("Users.dat"), "rb") as f:
                line = [l for l in f.read().split(b"\r\n") if l.startswith(b"alice\xb7")][0]
            self.assertEqual(line.split(b"\xb7")[1], vantorhost.scramble("new pass"))
        finally:
            self.assertEqual(reply(self.login("alice", "new pass"), "SITE PASSWD secret"),
                             "230 SITE PASSWD command successful!")


class NoWindowForAClientTest(unittest.TestCase):
    """What the archive component says during a client's SITE command is the reply's
    reason and an activity-log line, never a message box on the server's screen (without
    a screen, a box is written out with the program's title in front)."""

    def test_unzip_of_a_file_that_is_no_archive(self):
        with Vantor([user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS)],
                    settings=SETTINGS) as host:
            host.put("C:\\homes\\alice\\notes.zip", b"this is no archive")
            host.mkdir("C:\\homes\\alice\\out")
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            self.assertEqual(reply(ftp, "SITE UNZIP FIL:C:/homes/alice/notes.zip DIR:C:/homes/alice/out LST:"),
                             "501 Unable to fulfill the SITE UNZIP request! Cannot open zip archive: "
                             "C:/homes/alice/notes.zip")
            self.assertEqual(reply(ftp, "NOOP"), "200 Ok. Parameter was ''.")
            self.assertEqual(os.listdir(host.path("C:\\homes\\alice\\out")), [])
            self.assertEqual(host.stop(), 0)
        self.assertNotIn(b"Kestrilon's Vantor: No valid zip entries found", host.output)
        self.assertIn(b"SITE UNZIP: No valid zip entries found", host.output)


class ArchiveRepliesTest(unittest.TestCase):
    """Each archive command is answered from its own work: a failure that follows
    another client's successful ZIP is no success. The paths of a reason are given once,
    as the client sees them: on a drive whose root is the file system's root (as drive
    C: is by default, here drive D:) the real path of a folder lies inside its Windows
    path, and a client whose home is its root sees its home as "/"."""

    def test_a_failure_after_a_success_is_no_success(self):
        with Vantor([user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS)],
                    settings=SETTINGS) as host:
            host.put("C:\\homes\\alice\\a.txt", b"packed")
            host.mkdir("C:\\homes\\alice\\out")
            archive = io.BytesIO()
            with zipfile.ZipFile(archive, "w") as made:
                made.writestr("one.txt", b"1" * 100)
                made.writestr("two.txt", b"2" * 1000)
            data = archive.getvalue()
            # Cut inside the second entry's data: its scan raises.
            host.put("C:\\homes\\alice\\cut.zip", data[:data.index(b"PK\x03\x04", 4) + 30 + 7 + 500])
            zipping = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(zipping.close)
            unzipping = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(unzipping.close)
            self.assertEqual(reply(zipping, "SITE ZIP FIL:a.zip DIR:C:/homes/alice LST:a.txt"),
                             "230 SITE ZIP command successful!")
            self.assertEqual(reply(unzipping, "SITE UNZIP FIL:C:/homes/alice/cut.zip DIR:C:/homes/alice/out LST:"),
                             "500 Error 3 reading Zip file")
            self.assertEqual(os.listdir(host.path("C:\\homes\\alice\\out")), [])

    def test_paths_in_a_reason_are_named_once_as_the_client_sees_them(self):
        tmp = tempfile.mkdtemp(prefix="vantor-e2e-")
        self.addCleanup(shutil.rmtree, tmp, True)
        # Drive D: is the file system's root, so its Windows paths hold their real ones.
        dora = "D:" + os.path.join(tmp, "drive", "homes", "dora").replace("/", "\\")
        users = [user_line("dora", "secret", dora, ALL_RIGHTS, ALL_COMMANDS),
                 user_line("hal", "secret", "C:\\homes\\hal", ALL_RIGHTS, ALL_COMMANDS, root="True")]
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w") as made:
            made.writestr("a.txt", b"a")
        with Vantor(users, settings=SETTINGS, tmp=tmp, environment={"VANTOR_DRIVE_D": "/"}) as host:
            host.put("C:\\homes\\dora\\a.zip", archive.getvalue())
            host.put("C:\\homes\\hal\\a.zip", archive.getvalue())
            host.mkdir("C:\\homes\\hal\\sub")
            missing = "501 Unable to fulfill the SITE UNZIP request! Error - extraction directory not found: "
            home = dora.replace("\\", "/")
            ftp = vantorhost.login(host.port, "dora", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            self.assertEqual(reply(ftp, "SITE UNZIP FIL:%s/a.zip DIR:%s/none LST:" % (home, home)),
                             missing + home + "/none")
            ftp = vantorhost.login(host.port, "hal", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            self.assertEqual(reply(ftp, "SITE UNZIP FIL:/a.zip DIR:/sub/x LST:"), missing + "/sub/x")


class UnzipLeavesFreeSpaceTest(unittest.TestCase):
    """SITE UNZIP onto a small disk: the extraction stops before the disk would be left
    with less free space than the archive layer's margin (ZipMinFreeBytes, 512 MiB),
    reports what it wrote and why it stopped, and leaves nothing of the entry it stopped
    at."""

    MARGIN = 512 << 20

    def test_extraction_stops_before_the_margin(self):
        if not vantorhost.small_disk_possible():
            self.skipTest("no mount namespace for a small disk on this machine")
        users = [user_line("alice", "secret", "C:\\small", ALL_RIGHTS, ALL_COMMANDS)]
        host = Vantor(users, settings=SETTINGS)
        host.mkdir("C:\\small")
        # Room for the first entry above the margin, not for the second as well.
        host.wrapper = vantorhost.small_disk(host.path("C:\\small"), self.MARGIN + (24 << 20))
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as made:
            made.writestr("a.bin", bytes(8 << 20))
            made.writestr("b.bin", bytes(16 << 20))
            made.writestr("c.txt", b"after the stop")
        with host:
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            archive.seek(0)
            ftp.storbinary("STOR a.zip", archive)
            ftp.mkd("out")
            self.assertEqual(reply(ftp, "SITE UNZIP FIL:C:/small/a.zip DIR:C:/small/out LST:"),
                             "230 SITE UNZIP command successful! 1 file written; Stopped, the disk would be left "
                             "with less than %d bytes free: b.bin" % self.MARGIN)
            # Seen through the client: the small disk is the program's alone.
            self.assertEqual(set(ftp.nlst("out/")) - {".", ".."}, {"a.bin"})
            self.assertEqual(ftp.size("out/a.bin"), 8 << 20)
            self.assertEqual(host.stop(), 0)
        self.assertIn(b"SITE UNZIP: Stopped, the disk would be left with less than %d bytes free: b.bin" % self.MARGIN,
                      host.output)


class SiteWorkOffTheLoopTest(unittest.TestCase):
    """A large SITE ZIP or SITE COPY (a sparse file of 512 MiB: the archive takes no disk,
    the copy writes it out) runs while the server serves everyone: another client's NOOP
    is answered, and its own command of the same kind is told to wait ("450"), before the
    work is done; the client who asked gets its replies in the order of its commands."""

    CASES = (
        ("SITE ZIP FIL:big.zip DIR:C:/homes/alice LST:big.bin", "230 SITE ZIP command successful!",
         "SITE ZIP FIL:small.zip DIR:C:/homes/alice LST:small.txt", "450 The archive component is busy; try again.",
         "230 SITE ZIP command successful!"),
        ("SITE COPY big.bin copy.bin", "230 SITE COPY command successful!",
         "SITE COPY small.txt small2.txt", "450 Another SITE COPY is at work; try again.",
         "230 SITE COPY command successful!"),
    )

    def test_other_clients_are_served_while_a_large_file_is_zipped_or_copied(self):
        with Vantor([user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS)],
                    settings=SETTINGS) as host:
            host.mkdir("C:\\homes\\alice")
            with open(host.path("C:\\homes\\alice\\big.bin"), "wb") as f:
                f.truncate(512 << 20)
            host.put("C:\\homes\\alice\\small.txt", b"small")
            for command, done, second, busy, second_done in self.CASES:
                with self.subTest(command):
                    working = vantorhost.login(host.port, "alice", "secret", 300)
                    self.addCleanup(working.close)
                    other = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
                    self.addCleanup(other.close)
                    working.putcmd(command)
                    working.putcmd("NOOP")
                    # The server has taken the command (the activity log shows it) before
                    # the other client asks.
                    vantorhost.wait_for(lambda: any(line.endswith(" " + command) for line in host.run.lines),
                                        "the log line of " + command, TIMEOUT)
                    self.assertEqual(reply(other, "NOOP"), "200 Ok. Parameter was ''.")
                    self.assertEqual(reply(other, second), busy)
                    ready, _, _ = select.select([working.sock], [], [], 0)
                    self.assertEqual(ready, [], "the work is still going on")
                    self.assertEqual(working.getmultiline(), done)
                    self.assertEqual(working.getmultiline(), "200 Ok. Parameter was ''.")
                    self.assertEqual(reply(other, second), second_done)
            with zipfile.ZipFile(host.path("C:\\homes\\alice\\big.zip")) as made:
                self.assertEqual([(i.filename, i.file_size) for i in made.infolist()], [("big.bin", 512 << 20)])
            self.assertEqual(os.path.getsize(host.path("C:\\homes\\alice\\copy.bin")), 512 << 20)


class ArchiveLimitTest(unittest.TestCase):
    """One SITE ZIP takes in, and one SITE UNZIP writes, no more than the archive layer's
    bound (here set to 1 MiB through VANTOR_ARCHIVE_LIMIT); the reply says what was
    written and names the file that was refused as the client sees it (a client whose
    home is its root sees no real folder)."""

    LIMIT = 1 << 20

    def test_files_past_the_limit_are_refused_and_reported(self):
        users = [user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS, root="True")]
        with Vantor(users, settings=SETTINGS, environment={"VANTOR_ARCHIVE_LIMIT": str(self.LIMIT)}) as host:
            host.mkdir("C:\\homes\\alice")
            with open(host.path("C:\\homes\\alice\\big.bin"), "wb") as f:
                f.truncate(self.LIMIT + 1)
            host.put("C:\\homes\\alice\\small.txt", b"small")
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            refusal = "Refused, the archive would take in more than %d bytes: /big.bin" % self.LIMIT
            self.assertEqual(reply(ftp, "SITE ZIP FIL:a.zip DIR:/ LST:big.bin"),
                             "501 Unable to fulfill the SITE ZIP request! " + refusal)
            self.assertEqual(reply(ftp, "SITE ZIP FIL:b.zip DIR:/ LST:small.txt, big.bin"),
                             "230 SITE ZIP command successful! 1 file written; " + refusal)
            with zipfile.ZipFile(host.path("C:\\homes\\alice\\b.zip")) as made:
                self.assertEqual(made.namelist(), ["small.txt"])

            bomb = io.BytesIO()
            with zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED) as made:
                made.writestr("a.bin", bytes(600 << 10))
                made.writestr("b.bin", bytes(600 << 10))
                made.writestr("c.txt", b"within the limit")
            bomb.seek(0)
            ftp.storbinary("STOR bomb.zip", bomb)
            ftp.mkd("out")
            self.assertEqual(reply(ftp, "SITE UNZIP FIL:bomb.zip DIR:/out LST:"),
                             "230 SITE UNZIP command successful! 2 files written; Refused, the extraction would "
                             "write more than %d bytes: b.bin" % self.LIMIT)
            self.assertEqual(sorted(os.listdir(host.path("C:\\homes\\alice\\out"))), ["a.bin", "c.txt"])


class ControlCharactersInNamesTest(unittest.TestCase):
    """An entry whose name holds a line break would forge a listing line: SITE UNZIP
    refuses it and says so, and a name on the disk that holds one anyway is listed with
    '?' in its place."""

    FORGED = "evil\r\n-rw-r--r-- 1 ftp ftp 999 Jan 1 2000 FAKE.txt"

    def test_no_entry_and_no_listing_line_carries_a_control_character(self):
        with Vantor([user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS)],
                    settings=SETTINGS) as host:
            archive = io.BytesIO()
            with zipfile.ZipFile(archive, "w") as made:
                made.writestr("good.txt", b"good")
                info = zipfile.ZipInfo("x")
                info.filename = self.FORGED  # set after construction: ZipInfo would clean it
                made.writestr(info, b"forged")
            host.put("C:\\homes\\alice\\a.zip", archive.getvalue())
            host.mkdir("C:\\homes\\alice\\out")
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            self.assertEqual(reply(ftp, "SITE UNZIP FIL:C:/homes/alice/a.zip DIR:C:/homes/alice/out LST:"),
                             "230 SITE UNZIP command successful! 1 file written; Entry name with a control "
                             "character refused: " + self.FORGED.replace("\r", "?").replace("\n", "?"))
            out = host.path("C:\\homes\\alice\\out")
            self.assertEqual(os.listdir(out), ["good.txt"])

            with open(os.path.join(out, "bad\r\nname.txt"), "wb") as f:
                f.write(b"made on the disk")
            for command in ("LIST out", "NLST out"):
                listing = []
                ftp.retrbinary(command, listing.append)
                lines = b"".join(listing).split(b"\r\n")
                self.assertEqual(lines[-1], b"", command)
                for line in lines:
                    self.assertNotIn(b"\r", line, command)
                    self.assertNotIn(b"\n", line, command)
                self.assertTrue(any(line.endswith(b"bad??name.txt") for line in lines), (command, lines))
            self.assertEqual(host.stop(), 0)
        self.assertNotIn(b"\n-rw-r--r-- 1 ftp ftp 999", host.output)


class ArchiveLibrariesBesideTheProgramTest(unittest.TestCase):
    """A program folder elsewhere (VANTOR_HOME) without the archive libraries: they are
    found beside the executable."""

    def test_zip_and_unzip_without_libraries_in_the_program_folder(self):
        with Vantor([user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS)],
                    settings=SETTINGS, libraries=False) as host:
            self.assertFalse(os.path.lexists(host.file("libunzdll.so")))
            host.put("C:\\homes\\alice\\a.txt", b"packed")
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            self.assertEqual(reply(ftp, "SITE ZIP FIL:a.zip DIR:C:/homes/alice LST:a.txt"),
                             "230 SITE ZIP command successful!")
            host.mkdir("C:\\homes\\alice\\out")
            self.assertEqual(reply(ftp, "SITE UNZIP FIL:C:/homes/alice/a.zip DIR:C:/homes/alice/out LST:"),
                             "230 SITE UNZIP command successful!")
            with open(host.path("C:\\homes\\alice\\out\\a.txt"), "rb") as f:
                self.assertEqual(f.read(), b"packed")


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
